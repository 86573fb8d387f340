/*
 * Lays out the failure banner and keeps its message short. The whole message lives in m_message
 * and its tooltip, while the label shows at most kMaxMessageLines of it. That text is elided anew
 * whenever the message changes or the label is resized, which the event filter watches. Retry and
 * dismiss only re-emit their clicks as retryRequested and dismissRequested, and setNote hides the
 * title and Retry. The content row is capped at the chat column's width.
 */
#include "chat/ErrorBanner.h"

#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"
#include "ui/SymbolButton.h"
#include "ui/TextButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quelm {

namespace {
const QColor kOrange(255, 149, 0);
} // namespace

ErrorBanner::ErrorBanner(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("errorBanner"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setMaximumWidth(Style::kChatColumnWidth);
    outer->addWidget(m_content);

    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* icon = new QLabel(m_content);
    icon->setPixmap(
        Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 13, kOrange, devicePixelRatioF()));
    icon->setFixedSize(14, 16);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(tr("Something went wrong", "Error banner title"), m_content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Style::font(12, QFont::DemiBold));
    texts->addWidget(m_title);
    m_messageLabel = new QLabel(m_content);
    m_messageLabel->setObjectName(QStringLiteral("errorMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messageLabel->setFont(Style::font(11));
    // An Ignored width lets the label shrink below its text, so the banner's width sets the wrap
    // width, not the message.
    m_messageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Style::setTextColor(m_messageLabel, Style::secondary());
    // A new width changes where the lines break, so each resize redoes the elision.
    m_messageLabel->installEventFilter(this);
    texts->addWidget(m_messageLabel);
    row->addLayout(texts, 1);

    m_retry = new TextButton(tr("Retry"), TextButton::Kind::Prominent, m_content);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    row->addWidget(m_retry, 0, Qt::AlignTop);
    m_dismiss = new SymbolButton(QStringLiteral("xmark"), 10, 22, m_content);
    m_dismiss->setObjectName(QStringLiteral("dismissButton"));
    m_dismiss->setSymbolColor(Style::secondary());
    m_dismiss->setAccessibleName(tr("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignTop);

    connect(m_retry, &QAbstractButton::clicked, this, &ErrorBanner::retryRequested);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ErrorBanner::dismissRequested);
}

void ErrorBanner::setMessage(const QString& message) {
    // An unchanged message skips the tooltip and the layout work.
    if (m_message == message) {
        return;
    }
    m_message = message;
    m_messageLabel->setToolTip(PlainText::toolTip(message));
    updateMessageText();
}

void ErrorBanner::setNote(bool note) {
    m_title->setVisible(!note);
    m_retry->setVisible(!note);
}

QString ErrorBanner::elideToLines(const QString& text, const QFont& font, int width, int maxLines) {
    // A label that is not laid out yet has no width; the resize that gives it one elides the text
    // then.
    if (width <= 0) {
        return text;
    }
    QString flat = text;
    // A line separator forces a break in QTextLayout and has the same length as a line feed, so
    // offsets in flat still index text.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    // Anywhere is the fallback: a single word wider than the line still breaks, so the line count
    // stays bounded.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
        // One line past the limit is enough to know the text is cut; the rest is never laid out.
        if (lines.size() > maxLines) {
            break;
        }
    }
    layout.endLayout();
    if (lines.size() <= maxLines) {
        return text;
    }
    QString out;
    for (int i = 0; i < maxLines - 1; ++i) {
        out += text.mid(lines[i].first, lines[i].second).trimmed() + QLatin1Char('\n');
    }
    // The last line shown carries the rest of the text, cut with an ellipsis.
    QString rest = text.mid(lines[maxLines - 1].first).simplified();
    const QFontMetrics metrics(font);
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    // The rest can fit unchanged, as when the cut falls at a line break. The ellipsis is then
    // added by hand and elided again, so the cut still shows.
    if (last == rest) {
        last = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
    }
    return out + last;
}

void ErrorBanner::updateMessageText() {
    // Only the start of a long message is laid out: a few lines of it are shown anyway.
    const QString shown = elideToLines(PlainText::bounded(m_message), m_messageLabel->font(),
                                       m_messageLabel->width(), kMaxMessageLines);
    // Resizes call this often, so setText runs only for a real change.
    if (shown != m_messageLabel->text()) {
        m_messageLabel->setText(shown);
    }
}

bool ErrorBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_messageLabel && event->type() == QEvent::Resize) {
        updateMessageText();
    }
    return QWidget::eventFilter(watched, event);
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // An inset of 0.4, half of the 0.8 pen, keeps the border stroke inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 12, 12);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.86);
    p.fillPath(path, material);
    QColor border = kOrange;
    border.setAlphaF(0.32);
    p.setPen(QPen(border, 0.8));
    p.drawPath(path);
}

} // namespace quelm
