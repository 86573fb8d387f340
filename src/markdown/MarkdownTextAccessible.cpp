/*
 * Gives screen readers the text, selection, caret and links of a MarkdownTextView. Text offsets
 * are the view's document positions: plainText replaces separator characters in place so indexes
 * line up, and selection calls go to the view's own anchor and position. Links become child
 * interfaces. updateLinks rebuilds them whenever the document or its content version differs from
 * the recorded ones, and every child query calls it first. The children are registered with
 * QAccessible by id, and released on each rebuild and when this interface is destroyed.
 */
#include "markdown/MarkdownTextAccessible.h"

#include "markdown/MarkdownLinkAccessible.h"
#include "markdown/MarkdownTextView.h"

#include <QTextBlock>
#include <QTextDocument>

namespace quelm {

MarkdownTextAccessible::MarkdownTextAccessible(MarkdownTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

MarkdownTextAccessible::~MarkdownTextAccessible() {
    // The link interfaces are registered by id, so they are deleted here to end with the interface
    // of their view.
    releaseLinks();
}

QAccessibleInterface* MarkdownTextAccessible::factory(const QString&, QObject* object) {
    // qobject_cast checks the real class, so the factory returns null for every other kind of
    // object.
    if (auto* view = qobject_cast<MarkdownTextView*>(object)) {
        return new MarkdownTextAccessible(view);
    }
    return nullptr;
}

MarkdownTextView* MarkdownTextAccessible::view() const {
    return static_cast<MarkdownTextView*>(widget());
}

void* MarkdownTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MarkdownTextAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Text to read and select, never to edit.
    s.readOnly = true;
    s.selectableText = true;
    s.multiLine = view()->wrapping();
    return s;
}

QString MarkdownTextAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        const QTextDocument* document = view()->document();
        return document ? document->toPlainText() : QString();
    }
    return QAccessibleWidget::text(type);
}

QString MarkdownTextAccessible::plainText() const {
    view()->prepareDocument();
    const QTextDocument* document = view()->document();
    if (!document) {
        return {};
    }
    // The loop only replaces characters and never removes any, so the string keeps one character
    // per position. For example, "ab", then a paragraph break, then a frame start reads as
    // "ab\n\n" at offsets 0 to 3.
    QString text = document->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // start of a frame (quote, table) or table cell
        case 0xfdd1: // end of a frame
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

// ---- text -------------------------------------------------------------------------------

void MarkdownTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Only selection index 0 exists; without a selection the range is 0..0.
    if (selectionIndex != 0 || !view()->hasSelection()) {
        return;
    }
    *startOffset = std::min(view()->m_anchor, view()->m_position);
    *endOffset = std::max(view()->m_anchor, view()->m_position);
}

int MarkdownTextAccessible::selectionCount() const {
    return view()->hasSelection() ? 1 : 0;
}

void MarkdownTextAccessible::addSelection(int startOffset, int endOffset) {
    // One selection at a time, as with the mouse.
    setSelection(0, startOffset, endOffset);
}

void MarkdownTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        view()->clearSelection();
    }
}

void MarkdownTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) {
        return;
    }
    const int count = characterCount();
    // Offsets are clamped to the document: 5..500 in a 120-position document selects 5..120.
    view()->setSelection(std::clamp(startOffset, 0, count), std::clamp(endOffset, 0, count));
}

int MarkdownTextAccessible::cursorPosition() const {
    return view()->m_position;
}

void MarkdownTextAccessible::setCursorPosition(int position) {
    // The caret is set as an empty selection at the clamped position.
    position = std::clamp(position, 0, characterCount());
    view()->setSelection(position, position);
}

QString MarkdownTextAccessible::text(int startOffset, int endOffset) const {
    const QString all = plainText();
    startOffset = std::clamp(startOffset, 0, int(all.size()));
    // The end is clamped to no less than the start, so a reversed request such as (10, 4) becomes
    // 10..10 and returns an empty string.
    endOffset = std::clamp(endOffset, startOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int MarkdownTextAccessible::characterCount() const {
    return view()->endPosition();
}

QRect MarkdownTextAccessible::characterRect(int offset) const {
    MarkdownTextView* v = view();
    QRect r = v->cursorRect(offset);
    if (r.isNull()) {
        return {};
    }
    // Up to where the next character starts, when that is on the same line.
    const QRect next = v->cursorRect(offset + 1);
    // For example, a caret at x 40 and the next at x 47 give a width of 7; at a line's end the
    // next caret is on another line, so the width is 1.
    r.setWidth(next.top() == r.top() && next.left() > r.left() ? next.left() - r.left() : 1);
    return QRect(v->mapToGlobal(r.topLeft()), r.size());
}

int MarkdownTextAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = view()->mapFromGlobal(point);
    // Points outside the view give -1 rather than the nearest position.
    return view()->rect().contains(local) ? view()->positionAt(local) : -1;
}

void MarkdownTextAccessible::scrollToSubstring(int startIndex, int) {
    // The list around the text scrolls it into view vertically; unwrapped code scrolls sideways.
    if (!view()->wrapping()) {
        // The caret's left edge is added to the present horizontal offset to get the scroll target
        // for the substring's start.
        view()->scrollTo(view()->horizontalOffset() + view()->cursorRect(startIndex).left());
    }
}

QString MarkdownTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

// ---- links --------------------------------------------------------------------------------

void MarkdownTextAccessible::releaseLinks() const {
    for (QAccessible::Id id : std::as_const(m_links)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_links.clear();
}

void MarkdownTextAccessible::updateLinks() const {
    MarkdownTextView* v = view();
    v->prepareDocument();
    QTextDocument* document = v->document();
    // A rebuild happens only when the document object or the view's content version has changed
    // since the last one.
    if (document == m_linksDocument && v->m_contentVersion == m_linksRevision) {
        return;
    }
    releaseLinks();
    m_linksDocument = document;
    m_linksRevision = v->m_contentVersion;
    if (!document) {
        return;
    }
    // A link is a run of fragments with the same destination; in one block, since a link
    // never spans paragraphs.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        int from = -1;
        int to = -1;
        QString href;
        const auto flush = [&] {
            if (from >= 0) {
                m_links << QAccessible::registerAccessibleInterface(
                    new MarkdownLinkAccessible(v, from, to, href));
            }
            from = -1;
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString fragmentHref = format.isAnchor() ? format.anchorHref() : QString();
            // A fragment closes the open link when it has no link, a different destination, or
            // does not start where the last one ended. For example, fragments at 10..14 and 14..20
            // with the same href make one link, 10..20.
            if (fragmentHref.isEmpty() ||
                (from >= 0 && (fragmentHref != href || fragment.position() != to))) {
                flush();
            }
            if (!fragmentHref.isEmpty()) {
                if (from < 0) {
                    from = fragment.position();
                    href = fragmentHref;
                }
                to = fragment.position() + fragment.length();
            }
        }
        // Closes a link that runs to the end of the block.
        flush();
    }
}

int MarkdownTextAccessible::childCount() const {
    updateLinks();
    return int(m_links.size());
}

QAccessibleInterface* MarkdownTextAccessible::child(int index) const {
    updateLinks();
    return index >= 0 && index < m_links.size() ? QAccessible::accessibleInterface(m_links[index]) : nullptr;
}

int MarkdownTextAccessible::indexOfChild(const QAccessibleInterface* child) const {
    updateLinks();
    for (int i = 0; i < m_links.size(); ++i) {
        if (QAccessible::accessibleInterface(m_links[i]) == child) {
            return i;
        }
    }
    return -1;
}

QAccessibleInterface* MarkdownTextAccessible::childAt(int x, int y) const {
    updateLinks();
    for (QAccessible::Id id : std::as_const(m_links)) {
        QAccessibleInterface* link = QAccessible::accessibleInterface(id);
        // link->rect() is in screen coordinates, the same as x and y.
        if (link && link->rect().contains(x, y)) {
            return link;
        }
    }
    return nullptr;
}

} // namespace quelm
