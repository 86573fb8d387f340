/*
 * Draws a QTextDocument straight through its layout and handles selecting, copying and link clicks
 * on it. The document is laid out at the widget's width less its margins, or at unbounded width
 * when wrapping is off; heights are cached per width until the content changes. The selection is a
 * pair of document positions, m_anchor and m_position, which painting, copying and accessibility
 * events all read, and which the mouse handlers and setSelection write. Without wrapping,
 * m_scrollX shifts the document origin that every conversion between widget and document points
 * goes through. prepareDocument runs before each layout, hit test or measurement, so a subclass
 * can build the document lazily.
 */
#include "markdown/MarkdownTextView.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownBlockBuilder.h"
#include "markdown/MarkdownTextAccessible.h"
#include "ui/PlainText.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace quelm {

MarkdownTextView::MarkdownTextView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("markdownText"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Mouse tracking delivers moves with no button held, so mouseMoveEvent can switch between the
    // I-beam and the pointing hand over links.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The text is drawn, not held by child widgets: screen readers reach it through an
    // interface of its own (Qt keeps one copy of a factory however often it is installed).
    QAccessible::installFactory(&MarkdownTextAccessible::factory);
}

MarkdownTextView::~MarkdownTextView() = default;

// Takes ownership and parents the document to this widget, so it also goes when the widget does.
// The old document is deleted only when it differs from the new one. The selection and scroll are
// reset, and m_laidOut is cleared so contentChanged repaints the whole widget.
void MarkdownTextView::setDocument(std::unique_ptr<QTextDocument> document) {
    QTextDocument* old = m_document;
    m_document = document.release();
    if (m_document) {
        m_document->setParent(this);
    }
    if (old != m_document) {
        delete old;
    }
    m_anchor = m_position = 0;
    m_scrollX = 0;
    m_laidOut = false;
    contentChanged();
}

// Any change may alter the height at every width, so the whole per-width cache goes. Anchor and
// position are clamped to characterCount() - 1, the last position before the document's closing
// paragraph separator; an empty document has a count of 1, so both become 0.
void MarkdownTextView::contentChanged(int from) {
    ++m_contentVersion;
    m_heights.clear();
    const int end = m_document ? m_document->characterCount() - 1 : 0;
    m_anchor = std::min(m_anchor, end);
    m_position = std::min(m_position, end);
    updateGeometry();
    // With no layout made by us, no start position, or no document, nothing above the change can
    // be trusted, so everything is repainted.
    if (!m_laidOut || from <= 0 || !m_document) {
        update();
        return;
    }
    // The document laid the change out when it was made; what is above it did not move. A
    // streamed delta repaints the end of the text, not all of it.
    const QTextBlock block = m_document->findBlock(std::min(from, end));
    // The top of the block holding the change, in widget coordinates: a block at document y 120
    // with a top margin of 8 repaints from y 128 to the bottom.
    const qreal top = m_document->documentLayout()->blockBoundingRect(block).top() + documentOrigin().y();
    update(QRect(0, int(std::floor(top)), width(), height()));
}

void MarkdownTextView::setWrapping(bool wrapping) {
    if (m_wrapping == wrapping) {
        return;
    }
    m_wrapping = wrapping;
    m_scrollX = 0;
    contentChanged();
}

// Only the left edge moves with m_scrollX, so scrolling right shifts the text left; the top is
// always the top margin, because the view never scrolls vertically.
QPointF MarkdownTextView::documentOrigin() const {
    const QMargins m = contentsMargins();
    return QPointF(m.left() - m_scrollX, m.top());
}

QPointF MarkdownTextView::toDocument(const QPointF& point) const {
    return point - documentOrigin();
}

// A text width is set only when it differs, because setTextWidth lays the document out again. A
// width of -1 lets lines keep their full length. It also marks the document as laid out by us,
// which lets contentChanged repaint only from the changed block down.
bool MarkdownTextView::ensureLaidOut() const {
    prepareDocument();
    if (!m_document) {
        return false;
    }
    m_laidOut = true;
    if (!m_wrapping) {
        if (m_document->textWidth() >= 0) {
            m_document->setTextWidth(-1);
        }
        return true;
    }
    const QMargins m = contentsMargins();
    // For example, a width of 300 with margins of 4 and 4 gives a text width of 292, and never
    // less than 1.
    const int textWidth = std::max(1, width() - m.left() - m.right());
    if (m_document->textWidth() != textWidth) {
        m_document->setTextWidth(textWidth);
    }
    return true;
}

// Mirrors the width computed in ensureLaidOut and heightForWidth, so a caller can compare it with
// the document's current textWidth without laying anything out.
qreal MarkdownTextView::textWidthFor(int width) const {
    if (!m_wrapping) {
        return -1;
    }
    const QMargins m = contentsMargins();
    return std::max(1, width - m.left() - m.right());
}

// A cached height costs nothing. Otherwise the document is laid out at the asked width, which
// changes its text width as a side effect, and the result is kept until contentChanged clears the
// cache.
int MarkdownTextView::heightForWidth(int width) const {
    if (auto it = m_heights.constFind(width); it != m_heights.constEnd()) {
        return *it;
    }
    prepareDocument();
    const QMargins m = contentsMargins();
    if (!m_document) {
        return m.top() + m.bottom();
    }
    m_laidOut = true;
    if (m_wrapping) {
        // Laid out at the width asked for: that is the width the view gets next.
        const int textWidth = std::max(1, width - m.left() - m.right());
        if (m_document->textWidth() != textWidth) {
            m_document->setTextWidth(textWidth);
        }
    } else if (m_document->textWidth() >= 0) {
        m_document->setTextWidth(-1);
    }
    // Rounded up so a fractional last line is not cut off: a document height of 100.3 with margins
    // of 4 and 4 gives 109.
    const int height = int(std::ceil(m_document->size().height())) + m.top() + m.bottom();
    m_heights.insert(width, height);
    return height;
}

QSize MarkdownTextView::sizeHint() const {
    // Not measured at a width it may never get: that would lay the whole text out for nothing.
    if (!testAttribute(Qt::WA_Resized)) {
        return {400, 0};
    }
    return {width(), heightForWidth(width())};
}

QSize MarkdownTextView::minimumSizeHint() const {
    return {40, 0};
}

// ---- painting ---------------------------------------------------------------------------

void MarkdownTextView::paintQuoteBars(QPainter& painter, QTextFrame* frame, const QRectF& clip) const {
    // Walks the frame tree. A child frame carrying the quote-bar property gets a bar at that
    // offset from its left edge. A frame outside the clip is skipped, together with every frame
    // nested in it.
    const ChatMarkdownTheme& theme = chatMarkdownTheme();
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    for (QTextFrame* child : frame->childFrames()) {
        const QVariant bar = child->frameFormat().property(MarkdownBlockBuilder::kQuoteBarProperty);
        const QRectF rect = layout->frameBoundingRect(child);
        if (!rect.intersects(clip)) {
            continue;
        }
        if (bar.isValid()) {
            painter.fillRect(
                QRectF(rect.left() + bar.toReal(), rect.top(), theme.quoteBarWidth, rect.height()),
                theme.quoteBar);
        }
        paintQuoteBars(painter, child, clip);
    }
}

// Without wrapping, painting is clipped to the contents rect, so sideways-scrolled lines do not
// spill into the margins. The paint clip is moved into document coordinates before it is handed to
// the layout.
void MarkdownTextView::paintEvent(QPaintEvent* event) {
    if (!ensureLaidOut()) {
        return;
    }
    QPainter painter(this);
    if (!m_wrapping) {
        painter.setClipRect(contentsRect());
    }
    const QPointF origin = documentOrigin();
    painter.translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(event->rect()).translated(-origin);
    context.palette = palette();
    if (hasSelection()) {
        // An unfocused view draws its selection in the inactive colours, which is why focus
        // changes trigger a repaint.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document);
        selection.cursor.setPosition(m_anchor);
        selection.cursor.setPosition(m_position, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    // Quote bars are drawn first so the text paints over them, and glyph caches are enabled before
    // draw so this pass already keeps them.
    paintQuoteBars(painter, m_document->rootFrame(), context.clip);
    keepGlyphs(context.clip);
    m_document->documentLayout()->draw(&painter, context);
}

void MarkdownTextView::keepGlyphs(const QRectF& area) const {
    // The document's layout lets go of the shaped glyphs of each block once laid out, so every
    // repaint (the list scrolls a line up whenever a streamed answer gains one) would shape
    // the shown text again. Blocks that are drawn keep theirs.
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    // The positions under the clip's corners bound the blocks that will be drawn; if either corner
    // hits nothing, no cache is enabled.
    const int from = layout->hitTest(area.topLeft(), Qt::FuzzyHit);
    const int to = layout->hitTest(area.bottomRight(), Qt::FuzzyHit);
    if (from < 0 || to < 0) {
        return;
    }
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (QTextLayout* blockLayout = block.layout(); blockLayout && !blockLayout->cacheEnabled()) {
            blockLayout->setCacheEnabled(true);
        }
    }
}

// ---- selection and links ------------------------------------------------------------------

int MarkdownTextView::hitTest(const QPointF& point) const {
    if (!ensureLaidOut()) {
        return 0;
    }
    const QPointF p = toDocument(point);
    // Above or below the text (a drag going on into the blocks around it): its start or end,
    // wherever the mouse is sideways.
    if (p.y() < 0) {
        // Above the text, the result is position 0; below it, the last position. This lets a drag
        // that leaves the view select to its edge.
        return 0;
    }
    if (p.y() >= m_document->size().height()) {
        return m_document->characterCount() - 1;
    }
    const int position = m_document->documentLayout()->hitTest(p, Qt::FuzzyHit);
    if (position >= 0) {
        return position;
    }
    return p.y() < 0 ? 0 : m_document->characterCount() - 1;
}

// Public form of hitTest for integer widget points.
int MarkdownTextView::positionAt(const QPoint& point) const {
    return hitTest(point);
}

QString MarkdownTextView::anchorAt(const QPointF& point) const {
    if (!ensureLaidOut()) {
        return {};
    }
    return m_document->documentLayout()->anchorAt(toDocument(point));
}

// The caret's x comes from the line holding the position, offset by the block's rect and the
// document origin. If the block has no line for the position, a 1-pixel-wide rect at the block's
// top-left spanning the block's height is returned. toAlignedRect keeps a fractional x inside the
// rect.
QRect MarkdownTextView::cursorRect(int position) const {
    if (!ensureLaidOut()) {
        return {};
    }
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid() || !block.layout()) {
        return {};
    }
    const QRectF blockRect = m_document->documentLayout()->blockBoundingRect(block);
    const int inBlock = position - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(inBlock);
    if (!line.isValid()) {
        return QRectF(blockRect.topLeft(), QSizeF(1, blockRect.height()))
            .translated(documentOrigin())
            .toRect();
    }
    const qreal x = line.cursorToX(inBlock);
    return QRectF(blockRect.left() + x, blockRect.top() + line.y(), 1, line.height())
        .translated(documentOrigin())
        .toAlignedRect();
}

// An unchanged selection returns early, with no repaint and no accessibility event. The event
// carries the range in ascending order and puts the caret at position.
void MarkdownTextView::setSelection(int anchor, int position) {
    if (anchor == m_anchor && position == m_position) {
        return;
    }
    m_anchor = anchor;
    m_position = position;
    update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, std::min(anchor, position), std::max(anchor, position));
        event.setCursorPosition(position);
        QAccessible::updateAccessibility(&event);
    }
}

// One less than characterCount, so as not to count the document's closing paragraph separator.
int MarkdownTextView::endPosition() const {
    prepareDocument();
    return m_document ? m_document->characterCount() - 1 : 0;
}

void MarkdownTextView::selectAll() {
    // ensureLaidOut also runs prepareDocument, so a lazily built document exists before its length
    // is read.
    if (ensureLaidOut()) {
        setSelection(0, m_document->characterCount() - 1);
    }
}

void MarkdownTextView::clearSelection() {
    // Collapses the selection onto the caret rather than onto 0.
    setSelection(m_position, m_position);
}

QString MarkdownTextView::selectedText() const {
    if (!hasSelection() || !m_document) {
        return {};
    }
    // The cursor works in either direction: an anchor after the position selects backwards.
    QTextCursor cursor(m_document);
    cursor.setPosition(m_anchor);
    cursor.setPosition(m_position, QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

QString MarkdownTextView::copyText() const {
    // An owner's callback, when set, replaces this view's own selection, so that copy, the context
    // menu and the primary selection all use the same text.
    return m_copyText ? m_copyText() : selectedText();
}

void MarkdownTextView::copy() const {
    if (const QString text = copyText(); !text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

bool MarkdownTextView::isOpenableLink(const QUrl& url) {
    // The scheme is lowercased before comparing, so "HTTPS" passes too; an invalid URL always
    // fails.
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
    // Emitted only for links that passed the check and were handed to the desktop.
    emit linkOpened(url);
}

// ---- input --------------------------------------------------------------------------------

bool MarkdownTextView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Copy and select-all belong to the text that has the focus, not to a window shortcut.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override keeps the window's shortcut from taking the key, so it reaches
        // keyPressEvent.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextFormat format =
            ensureLaidOut() ? m_document->documentLayout()->formatAt(toDocument(help->pos())) : QTextFormat();
        const QString tip = format.isCharFormat() ? format.toCharFormat().toolTip() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // A link's title and address are the answer's text, never markup for the tooltip.
            QToolTip::showText(help->globalPos(), PlainText::toolTip(tip), this);
        }
        // The tooltip event is consumed whether or not a tip was shown.
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void MarkdownTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The link under the press is kept so that the release can check it is over the same link.
    const int position = hitTest(event->position());
    m_pressedLink = anchorAt(event->position());
    // With Shift held, the existing anchor stays and only the caret moves, extending the
    // selection.
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        setSelection(m_anchor, position);
    } else {
        setSelection(position, position);
    }
    m_selecting = true;
    m_dragged = false;
    event->accept();
}

void MarkdownTextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && event->buttons().testFlag(Qt::LeftButton)) {
        const int position = hitTest(event->position());
        // A drag counts only once the hit position actually changes, so a slightly shaky click on
        // a link still opens it.
        if (position != m_position) {
            m_dragged = true;
            setSelection(m_anchor, position);
        }
        event->accept();
        return;
    }
    const Qt::CursorShape shape =
        anchorAt(event->position()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor;
    if (cursor().shape() != shape) {
        setCursor(shape);
    }
    QWidget::mouseMoveEvent(event);
}

void MarkdownTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    // A link opens only after a click that moved nothing and selected nothing, and that ended over
    // the same link. A drag that starts on a link selects text instead.
    if (!m_dragged && !hasSelection() && !m_pressedLink.isEmpty() &&
        anchorAt(event->position()) == m_pressedLink) {
        open(QUrl(m_pressedLink));
    }
    m_pressedLink.clear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On platforms with a primary selection, the copy text also goes there when the button is
    // released.
    if (clipboard->supportsSelection()) {
        if (const QString text = copyText(); !text.isEmpty()) {
            clipboard->setText(text, QClipboard::Selection);
        }
    }
    event->accept();
}

void MarkdownTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int position = hitTest(event->position());
    if (!m_document) {
        return;
    }
    QTextCursor cursor(m_document);
    cursor.setPosition(position);
    // Selects the word around the hit position.
    cursor.select(QTextCursor::WordUnderCursor);
    setSelection(cursor.anchor(), cursor.position());
    m_selecting = true;
    // m_dragged is set so the release that follows does not open a link; m_selecting lets a drag
    // extend from the word's anchor.
    m_dragged = true;
    event->accept();
}

void MarkdownTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void MarkdownTextView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu deletes itself when closed. The link is captured by value, so its action still
    // works after the menu's owner has changed its text.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(tr("Copy"), this, &MarkdownTextView::copy);
    // Copy is greyed out when there is nothing to copy.
    copyAction->setEnabled(!copyText().isEmpty());
    const QString link = anchorAt(event->pos());
    if (!link.isEmpty()) {
        menu->addAction(tr("Copy Link Location"), this,
                        [link] { QGuiApplication::clipboard()->setText(link); });
    }
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &MarkdownTextView::selectAll);
    menu->popup(event->globalPos());
}

void MarkdownTextView::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    // Vertical turns go to the list around the text; code lines scroll sideways.
    if (m_wrapping || std::abs(d.x()) <= std::abs(d.y())) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas are used when the device gives them. Otherwise half the angle delta is used, so
    // one wheel notch of 120 scrolls 60 pixels.
    scrollTo(m_scrollX - (pixels.isNull() ? d.x() / 2 : pixels.x()));
    event->accept();
}

void MarkdownTextView::scrollTo(int x) {
    if (!ensureLaidOut()) {
        return;
    }
    const int visible = contentsRect().width();
    // The furthest offset is the ideal width rounded up, less the visible width: 900.4 and 300
    // give 601. Text narrower than the view gives 0, so it cannot scroll.
    const int max = std::max(0, int(std::ceil(m_document->idealWidth())) - visible);
    x = std::clamp(x, 0, max);
    if (x != m_scrollX) {
        m_scrollX = x;
        update();
    }
}

void MarkdownTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The text wraps anew at another width; Qt repaints only the newly shown part of a view
    // with static contents.
    if (event->oldSize().width() != width()) {
        update();
    }
    // Shown at a new width: laid out at it now (its height there is usually known already).
    if (isVisible() && m_wrapping) {
        ensureLaidOut();
    }
}

void MarkdownTextView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (hasSelection()) {
        // The selection's colours depend on focus, so it is repainted when focus arrives.
        update();
    }
}

void MarkdownTextView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (hasSelection()) {
        // The selection is repainted on losing focus, so it switches to the inactive colours.
        update();
    }
}

} // namespace quelm
