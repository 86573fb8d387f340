/*
 * Works out the header's title for the open conversation. of prefers the server's title from the
 * summary list and falls back to the first user message, cut to 60 grapheme clusters. follow keeps
 * the last result and calls of again only when the conversation ID or the first question differs
 * from the last call's, or listChanged has marked it stale. The first question is still found on
 * every call, but that scan stops at the first user message.
 */
#include "chat/ConversationTitle.h"

#include <QTextBoundaryFinder>

namespace quelm {

namespace {

constexpr int kTitleCharacters = 60;

// The first `count` user-perceived characters.
QString leftGraphemes(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // Text with fewer graphemes than count comes back whole.
        if (next == -1) {
            return text;
        }
        end = next;
        ++seen;
    }
    return text.left(end);
}

// The text of the first user message; none when there is none yet.
std::optional<QString> firstQuestion(const QList<ChatMessage>& messages) {
    for (const ChatMessage& message : messages) {
        if (message.isUser()) {
            return message.text();
        }
    }
    return std::nullopt;
}

} // namespace

const std::optional<QString>&
ConversationTitle::follow(const std::optional<QString>& conversationID,
                          const std::optional<QList<ConversationSummary>>& conversations,
                          const QList<ChatMessage>& messages) {
    std::optional<QString> question = firstQuestion(messages);
    // m_stale starts true, so the first call always computes. Deltas to an answer leave the first
    // question alone, so the cached title is kept.
    if (m_stale || conversationID != m_conversationID || question != m_firstQuestion) {
        m_stale = false;
        m_conversationID = conversationID;
        m_firstQuestion = std::move(question);
        m_title = of(conversationID, conversations, messages);
        ++m_computations;
    }
    return m_title;
}

std::optional<QString> ConversationTitle::of(const std::optional<QString>& conversationID,
                                             const std::optional<QList<ConversationSummary>>& conversations,
                                             const QList<ChatMessage>& messages) {
    if (conversationID && conversations && !conversations->isEmpty()) {
        for (const ConversationSummary& summary : *conversations) {
            if (summary.id == *conversationID) {
                if (summary.title) {
                    const QString title = summary.title->trimmed();
                    if (!title.isEmpty()) {
                        return title;
                    }
                }
                // A matching summary without a non-blank title falls back to the first message
                // instead of searching on.
                break;
            }
        }
    }
    for (const ChatMessage& message : messages) {
        if (!message.isUser()) {
            continue;
        }
        // Only the first user message counts: if it trims to nothing, the title is none rather
        // than a later message's.
        QString text = message.text().trimmed();
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = leftGraphemes(text, kTitleCharacters);
        if (text.isEmpty()) {
            return std::nullopt;
        }
        return text;
    }
    return std::nullopt;
}

} // namespace quelm
