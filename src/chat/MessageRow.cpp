#include "chat/MessageRow.h"

#include "ui/FocusHandOff.h"

#include <QHideEvent>

namespace quelm {

MessageRow::MessageRow(const ChatMessage& message, bool isLast, bool isStreaming, QWidget* parent)
    : QWidget(parent)
    , m_message(message)
    , m_isLast(isLast)
    , m_isStreaming(isStreaming) {
    setObjectName(QStringLiteral("messageRow"));
    // It draws nothing itself: an answer's row growing as it streams in need not be drawn
    // again, only what its parts change.
    setAttribute(Qt::WA_StaticContents);
}

void MessageRow::setMessage(const ChatMessage& message) {
    m_message = message;
    refresh();
}

void MessageRow::setIsLast(bool isLast) {
    if (m_isLast == isLast) {
        return;
    }
    m_isLast = isLast;
    refresh();
}

void MessageRow::setIsStreaming(bool isStreaming) {
    if (m_isStreaming == isStreaming) {
        return;
    }
    m_isStreaming = isStreaming;
    refresh();
}

void MessageRow::hideEvent(QHideEvent* event) {
    // The list hides a row it lets go (its message removed, as a regenerated answer's is, or
    // scrolled far away). A control of the row with the keyboard would pass it to the control
    // after the last row, the sidebar's "New chat"; it goes where the list sends it instead.
    if (!event->spontaneous()) {
        FocusHandOff::handOff({this}, this);
    }
    QWidget::hideEvent(event);
}

} // namespace quelm
