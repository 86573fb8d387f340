#pragma once

#include "conversation/ChatMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// The open conversation kept in one JSON file, so that a restart shows the last transcript
// before the service has answered. Only the conversation id, the roles, the text parts and the
// tool calls are kept: ids, dates, branches and tool states are not. Synchronous and silent:
// nothing here reports a failure.
class ConversationCache {
public:
    // What load() brings back: never an empty transcript.
    struct Snapshot {
        std::optional<QString> conversationID;
        QList<ChatMessage> messages;
        // The user whose conversation this is ("ownerUserID"), so another user who signs in
        // on this machine does not get it.
        std::optional<QString> ownerUserID;
    };

    // Replaces the file. An encoding or write failure leaves the earlier file as it was.
    static void save(const std::optional<QString>& conversationID, const QList<ChatMessage>& messages,
                     const std::optional<QString>& ownerUserID = std::nullopt);
    // Nothing when the file is missing, unreadable, not a complete payload or holds no message.
    // Every message and part gets a new id; createdAt is now.
    static std::optional<Snapshot> load();
    // Deletes the file; a missing file is fine.
    static void clear();

    // "last-conversation.json" in the per-user application data folder, created when needed.
    // Empty when there is no such folder: the cache is then off, never moved to a shared
    // temporary folder.
    static QString filePath();

    // The file's contents for a transcript (compact JSON), and the way back.
    static QByteArray encode(const std::optional<QString>& conversationID, const QList<ChatMessage>& messages,
                             const std::optional<QString>& ownerUserID = std::nullopt);
    static std::optional<Snapshot> decode(const QByteArray& data);
};

} // namespace quelm
