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
        if (next == -1) {
            return text;
        }
        end = next;
        ++seen;
    }
    return text.left(end);
}

} // namespace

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
                break;
            }
        }
    }
    for (const ChatMessage& message : messages) {
        if (!message.isUser()) {
            continue;
        }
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
