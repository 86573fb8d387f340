#pragma once

#include "conversation/ChatMessage.h"
#include "service/records/ConversationSummary.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// The title the chat's header shows for the open conversation.
//
// An instance follows it for one header: an answer streaming in changes the transcript at every
// delta, but the title only when the conversation, the list of conversations or the first
// question does, so it is worked out again only then (with tens of thousands of conversations,
// finding this one in the list cost a fraction of a millisecond per delta).
class ConversationTitle {
public:
    // The server's title of the conversation (trimmed, whole), else the first user message's
    // text trimmed, line feeds to spaces, its first 60 characters; none for a conversation
    // without either.
    static std::optional<QString> of(const std::optional<QString>& conversationID,
                                     const std::optional<QList<ConversationSummary>>& conversations,
                                     const QList<ChatMessage>& messages);

    // The title for these, worked out again when the conversation or its first question differs
    // from the last call's, or the list changed since.
    const std::optional<QString>& follow(const std::optional<QString>& conversationID,
                                         const std::optional<QList<ConversationSummary>>& conversations,
                                         const QList<ChatMessage>& messages);
    // The list of conversations changed (a rename, a refresh): a list can change in place, so
    // its owner says so.
    void listChanged() { m_stale = true; }
    // How many times follow worked the title out.
    int computations() const { return m_computations; }

private:
    bool m_stale = true;
    std::optional<QString> m_conversationID;
    std::optional<QString> m_firstQuestion;
    std::optional<QString> m_title;
    int m_computations = 0;
};

} // namespace quelm
