/*
 * Helpers for tests that check text from a service is shown literally and never acted on.
 * FileOpenWatch uses inotify to record whether any process opens or reads a given file.
 * hostileMarkup builds sample markup aimed at that file, and writeImage creates a real image there
 * so that loading it would succeed. shownText, shownButtonText and shownToolTip turn label, button
 * and tooltip text into what a reader sees. showToolTip and visibleToolTip raise a real tooltip
 * and find its label.
 */
#include "support/UntrustedText.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace quelm::test {

FileOpenWatch::FileOpenWatch(const QString& path) {
    // Non-blocking, so that opened() can drain queued events without ever waiting for new ones.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        // If the path does not exist the watch fails, m_watch stays -1, and isWatching reports
        // false.
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
}

FileOpenWatch::~FileOpenWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FileOpenWatch::opened() {
    std::array<char, 4096> buffer{};
    // Reads until the queue is empty (read returns -1 with EAGAIN). m_opened is sticky, so a later
    // call still reports an earlier open.
    while (m_fd >= 0) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->mask & (IN_OPEN | IN_ACCESS)) {
                m_opened = true;
            }
            // Each record is the fixed header followed by len bytes of name, so the next record
            // starts after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return m_opened;
}

QList<Markup> hostileMarkup(const QString& imagePath) {
    const QString url = QStringLiteral("file://") + imagePath;
    return {
        {QStringLiteral("image"), QStringLiteral("<img src='%1'> look").arg(url)},
        {QStringLiteral("image, bare path"), QStringLiteral("<p><img src=%1></p>").arg(imagePath)},
        {QStringLiteral("link"), QStringLiteral("<a href='file:///etc/passwd'>passwd</a>")},
        {QStringLiteral("formatting"), QStringLiteral("<b>bold</b> <font color=red>red</font>")},
    };
}

bool writeImage(const QString& path) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

QString shownText(const QLabel* label) {
    const QString text = label->text();
    // AutoText is decided with the same heuristic QLabel uses, so "<b>x</b>" counts as rich and "a
    // < b" as plain.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString shownButtonText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a&&b" gives "a&b" and "&Save" gives "Save". A trailing lone "&" has no next character
        // and is kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text.at(i);
    }
    return out;
}

QString shownToolTip(const QString& toolTip) {
    // QToolTip's label takes the text in its automatic format.
    QLabel label;
    label.setText(toolTip);
    return shownText(&label).simplified();
}

QLabel* visibleToolTip() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Finds QToolTip's label by its object name rather than by pointer, since the tooltip
        // creates that label itself.
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

QLabel* showToolTip(QWidget* widget, const QString& toolTip) {
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), toolTip, widget);
    // None when it never came up: the caller's check fails on it.
    return QTest::qWaitFor([] { return visibleToolTip() != nullptr; }, 5000) ? visibleToolTip() : nullptr;
}

} // namespace quelm::test
