/*
 * Builds transcript messages and branches and derives values from a message's parts: the joined
 * text, a length counted in grapheme clusters, and the number of branches. updateToolCall edits
 * one tool part in place inside a message list, found by list index and then by call id. uuidText
 * gives ids their upper-case, braceless text form.
 */
#include "conversation/ChatMessage.h"

#include "conversation/FreshUuid.h"

#include <QTextBoundaryFinder>

namespace quelm {

ChatMessage ChatMessage::make(Role role, QList<MessagePart> parts) {
    ChatMessage m;
    m.id = freshUuid();
    m.role = role;
    m.parts = std::move(parts);
    // In UTC: local time would read the time zone for every message of a conversation being
    // opened; it is shown in local time.
    m.createdAt = QDateTime::currentDateTimeUtc();
    return m;
}

ChatMessage ChatMessage::placeholder() {
    return make(Role::Assistant);
}

QString ChatMessage::text() const {
    QString out;
    for (const auto& part : parts) {
        if (part.isText()) {
            out += part.text;
        }
    }
    return out;
}

qint64 graphemeCount(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    bool ascii = true;
    for (const QChar c : text) {
        // Below 0x80 each QChar is one cluster, except that "\r\n" joins into one, so "a\r\nb" (4
        // QChars, 3 clusters) must take the slow path.
        if (c.unicode() >= 0x80 || c == QLatin1Char('\r')) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return text.size();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    // The finder starts at position 0 and each step lands on the next boundary, the end included,
    // so the steps equal the clusters: "e" followed by a combining accent counts 1.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

qint64 ChatMessage::contentLength() const {
    qint64 length = 0;
    for (const auto& part : parts) {
        if (part.isText()) {
            length += graphemeCount(part.text);
        } else {
            length += graphemeCount(part.tool.inputJSON) + graphemeCount(part.tool.outputJSON) + 1;
            if (part.tool.state == ToolState::Running) {
                length += 1;
            }
        }
    }
    return length;
}

int ChatMessage::branchCount() const {
    return branches ? static_cast<int>(branches->size()) : 0;
}

ChatBranch ChatBranch::make(QList<MessagePart> userParts, QList<ChatMessage> tail) {
    return ChatBranch{freshUuid(), std::move(userParts), std::move(tail)};
}

bool updateToolCall(QList<ChatMessage>& messages, qsizetype index, const QString& callID, ToolUpdate what,
                    const QString& value) {
    if (index < 0 || index >= messages.size()) {
        return false;
    }
    auto& parts = messages[index].parts;
    // Only the first matching part is changed; a later part with the same call id stays as it was.
    for (auto& part : parts) {
        if (!part.isTool() || part.tool.callID != callID) {
            continue;
        }
        switch (what) {
        case ToolUpdate::Input:
            part.tool.inputJSON = value;
            break;
        case ToolUpdate::Output:
            part.tool.outputJSON = value;
            part.tool.state = ToolState::Completed;
            break;
        case ToolUpdate::Error:
            part.tool.errorText = value;
            part.tool.state = ToolState::Failed;
            break;
        }
        return true;
    }
    return false;
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quelm
