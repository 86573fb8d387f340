#include "markdown/MarkdownTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QScrollBar>
#include <QTextDocument>

namespace quelm {

MarkdownTextView::MarkdownTextView(QWidget* parent)
    : QTextBrowser(parent) {
    setObjectName(QStringLiteral("markdownText"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wrap width is ours to set: QTextEdit would otherwise lay every new document out at
    // the width of a viewport that has not been sized yet, and again at the real one.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(400);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownTextView::open);
}

void MarkdownTextView::setContent(std::unique_ptr<QTextDocument> document) {
    // The widget's initial document belongs to it and goes with setDocument(); ours are
    // children of the view and are deleted here.
    QTextDocument* old = this->document();
    const bool ours = old && old->parent() == this;
    QTextDocument* doc = document.release();
    doc->setParent(this);
    // Lay the new document out once, at the width it will be shown at.
    const int width = m_lastWidth > 0 ? m_lastWidth : 400;
    const int textWidth = std::max(1, width - contentsMargins().left() - contentsMargins().right());
    doc->setTextWidth(textWidth);
    if (lineWrapColumnOrWidth() != textWidth) {
        setLineWrapColumnOrWidth(textWidth);
    }
    setDocument(doc);
    if (ours && old != doc) {
        delete old;
    }
    m_cachedWidth = -1;
    updateGeometry();
}

int MarkdownTextView::heightForWidth(int width) const {
    if (width == m_cachedWidth) {
        return m_cachedHeight;
    }
    const QMargins m = contentsMargins();
    QTextDocument* doc = document();
    const int textWidth = std::max(1, width - m.left() - m.right());
    // Laying out at the width asked for is what the view will do once it gets it.
    if (doc->textWidth() != textWidth) {
        doc->setTextWidth(textWidth);
    }
    m_cachedWidth = width;
    m_cachedHeight = int(std::ceil(doc->size().height())) + m.top() + m.bottom();
    return m_cachedHeight;
}

QSize MarkdownTextView::sizeHint() const {
    const int w = std::max(200, int(std::ceil(document()->idealWidth())));
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize MarkdownTextView::minimumSizeHint() const {
    return {40, 0};
}

void MarkdownTextView::setWidthHint(int width) {
    if (m_lastWidth <= 0) {
        m_lastWidth = width;
    }
}

void MarkdownTextView::resizeEvent(QResizeEvent* event) {
    m_lastWidth = width();
    const int textWidth = std::max(1, width() - contentsMargins().left() - contentsMargins().right());
    if (lineWrapColumnOrWidth() != textWidth) {
        setLineWrapColumnOrWidth(textWidth);
    }
    QTextBrowser::resizeEvent(event);
    if (heightForWidth(width()) != height()) {
        updateGeometry();
    }
}

bool MarkdownTextView::isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

void MarkdownTextView::open(const QUrl& url) {
    // Answer text is data: its links may only reach the web or a mail client, never a
    // local file or another program's URL scheme.
    if (!isOpenableLink(url)) {
        return;
    }
    QDesktopServices::openUrl(url);
    emit linkOpened(url);
}

} // namespace quelm
