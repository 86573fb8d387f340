/*
 * Exposes one link range of a MarkdownTextView to screen readers. Everything is read live from the
 * view through a guarded pointer, so a destroyed view makes the interface invalid. Its name is the
 * document text between the two stored positions, its bounds come from the view's cursor
 * rectangles, and its one press action opens the destination through the view.
 */
#include "markdown/MarkdownLinkAccessible.h"

#include "markdown/MarkdownTextView.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

namespace quelm {

MarkdownLinkAccessible::MarkdownLinkAccessible(MarkdownTextView* view, int from, int to, const QString& href)
    : m_view(view)
    , m_from(from)
    , m_to(to)
    , m_href(href) {}

bool MarkdownLinkAccessible::isValid() const {
    return m_view && m_view->document();
}

QWindow* MarkdownLinkAccessible::window() const {
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* MarkdownLinkAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString MarkdownLinkAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name: {
        if (!isValid()) {
            return {};
        }
        QTextCursor cursor(m_view->document());
        cursor.setPosition(m_from);
        // The anchor stays at m_from while the position moves to m_to, so the selected text is
        // exactly the link's characters.
        cursor.setPosition(m_to, QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }
    case QAccessible::Description:
        return m_href;
    default:
        return {};
    }
}

QRect MarkdownLinkAccessible::rect() const {
    if (!isValid()) {
        return {};
    }
    // cursorRect gives a caret-thin rectangle; uniting the carets at both ends covers the link
    // when it sits on one line.
    const QRect start = m_view->cursorRect(m_from);
    const QRect end = m_view->cursorRect(m_to);
    QRect r = start.united(end);
    if (end.top() != start.top()) {
        // Wrapped over lines: the lines between are the view's whole width.
        r.setLeft(0);
        r.setRight(m_view->width() - 1);
    }
    // Screen readers expect screen coordinates, so the view-local corner is mapped to global and
    // the size kept.
    return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State MarkdownLinkAccessible::state() const {
    QAccessible::State s;
    s.linked = true;
    // Marked invisible when the view is gone or hidden.
    s.invisible = !m_view || !m_view->isVisible();
    return s;
}

void* MarkdownLinkAccessible::interface_cast(QAccessible::InterfaceType type) {
    switch (type) {
    case QAccessible::ActionInterface:
        return static_cast<QAccessibleActionInterface*>(this);
    case QAccessible::HyperlinkInterface:
        return static_cast<QAccessibleHyperlinkInterface*>(this);
    default:
        return nullptr;
    }
}

QStringList MarkdownLinkAccessible::actionNames() const {
    return {pressAction()};
}

void MarkdownLinkAccessible::doAction(const QString& actionName) {
    // Opened as a click would: only web and mail links leave the application.
    if (m_view && actionName == pressAction()) {
        m_view->open(QUrl(m_href));
    }
}

} // namespace quelm
