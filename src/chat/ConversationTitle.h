#pragma once

#include "conversation/ChatMessage.h"
#include "service/records/ConversationSummary.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// The title the chat's header shows for the open conversation.
class ConversationTitle {
public:
    // The server's title of the conversation (trimmed, whole), else the first user message's
    // text trimmed, line feeds to spaces, its first 60 characters; none for a conversation
    // without either.
    static std::optional<QString> of(const std::optional<QString>& conversationID,
                                     const std::optional<QList<ConversationSummary>>& conversations,
                                     const QList<ChatMessage>& messages);
};

} // namespace quelm
