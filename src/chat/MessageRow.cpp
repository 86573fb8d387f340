#include "chat/MessageRow.h"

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

} // namespace quelm
