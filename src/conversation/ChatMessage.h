#pragma once

#include "conversation/MessagePart.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace quelm {

struct ChatBranch;

// One message of the open transcript. A value: copies are independent snapshots.
struct ChatMessage {
    enum class Role { User, Assistant };

    QUuid id;
    Role role = Role::User;
    QList<MessagePart> parts;
    QDateTime createdAt;
    // The versions of an edited user message; absent until the first edit.
    std::optional<std::vector<ChatBranch>> branches;
    int activeBranchIndex = 0;

    // A new message with a fresh id, built now.
    static ChatMessage make(Role role, QList<MessagePart> parts = {});
    // The empty assistant message appended before each streamed answer.
    static ChatMessage placeholder();

    // The texts of the text parts, joined with nothing between them.
    QString text() const;
    // Grows as an answer streams in: characters (grapheme clusters) of the text parts,
    // and for each tool part its input and output lengths plus 1, plus 1 more while running.
    qint64 contentLength() const;

    bool isUser() const { return role == Role::User; }
    bool isAssistant() const { return role == Role::Assistant; }
    int branchCount() const;
};

// One version of an edited user message with the messages that followed it.
struct ChatBranch {
    QUuid id;
    QList<MessagePart> userParts;
    QList<ChatMessage> tail;

    static ChatBranch make(QList<MessagePart> userParts, QList<ChatMessage> tail);
};

// The last chat failure, shown as a banner: a failure under "Something went wrong" with Retry, or
// a note that no retry would change (a conversation that does not exist, a sign-in the keychain
// would not keep), shown alone.
struct ChatErrorState {
    enum class Kind { Failure, Note };
    QString message;
    Kind kind = Kind::Failure;
    bool operator==(const ChatErrorState& other) const = default;
};

enum class ToolUpdate { Input, Output, Error };

// Writes one field of the first tool part of messages[index] whose callID equals callID
// (exact, case-sensitive): Input keeps the state, Output sets Completed, Error sets Failed.
// Returns false and changes nothing when the index or the call id matches nothing.
bool updateToolCall(QList<ChatMessage>& messages, qsizetype index, const QString& callID, ToolUpdate what,
                    const QString& value);

// Number of user-perceived characters (grapheme clusters).
qint64 graphemeCount(const QString& text);

// A UUID as upper-case text without braces, the form the service and the cache use.
QString uuidText(const QUuid& id);

} // namespace quelm
