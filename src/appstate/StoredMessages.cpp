/*
 * Converts conversations stored by the service into the chat messages the transcript shows,
 * dropping whatever it cannot show. convertStoredMessage keeps user and assistant roles and
 * converts each part through convertStoredPart; a message with no part left is dropped, and
 * convertStoredMessages keeps the order of the ones that remain.
 */
#include "appstate/StoredMessages.h"

#include "conversation/FreshUuid.h"

#include <QUuid>

namespace quelm {

std::optional<ChatMessage> convertStoredMessage(const StoredUIMessage& stored) {
    ChatMessage::Role role;
    // Roles must match exactly; any other role string drops the whole message.
    if (stored.role == QLatin1String("user")) {
        role = ChatMessage::Role::User;
    } else if (stored.role == QLatin1String("assistant")) {
        role = ChatMessage::Role::Assistant;
    } else {
        return std::nullopt;
    }
    QList<MessagePart> parts;
    for (const StoredPart& part : stored.parts) {
        if (auto converted = convertStoredPart(part)) {
            parts.append(std::move(*converted));
        }
    }
    // Example: an assistant message whose only part is empty text, or a type other than text and
    // tool, is dropped.
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return ChatMessage::make(role, std::move(parts));
}

std::optional<MessagePart> convertStoredPart(const StoredPart& stored) {
    if (stored.type == QLatin1String("text")) {
        // Absent and empty text are both dropped, so no empty text part reaches the transcript.
        if (!stored.text || stored.text->isEmpty()) {
            return std::nullopt;
        }
        return MessagePart::makeText(*stored.text);
    }
    if (stored.type == QLatin1String("dynamic-tool") || stored.type == QLatin1String("tool")) {
        ToolCall call;
        // A missing call id gets a fresh UUID, so converting the same stored part twice gives two
        // different ids.
        call.callID = stored.toolCallId ? *stored.toolCallId : uuidText(freshUuid());
        call.name = stored.toolName.value_or(QStringLiteral("tool"));
        call.inputJSON = stored.input ? stored.input->displayText() : QString();
        call.outputJSON = stored.output ? stored.output->displayText() : QString();
        // A failed call reads as it did while the answer streamed.
        call.errorText = stored.errorText;
        // Any error text that is present, even an empty one, marks the call as failed.
        call.state = stored.errorText ? ToolState::Failed : ToolState::Completed;
        return MessagePart::makeTool(std::move(call));
    }
    return std::nullopt;
}

QList<ChatMessage> convertStoredMessages(const QList<StoredUIMessage>& stored) {
    QList<ChatMessage> converted;
    // An upper bound: messages that are dropped leave reserved room unused.
    converted.reserve(stored.size());
    for (const StoredUIMessage& message : stored) {
        if (auto chat = convertStoredMessage(message)) {
            converted.append(std::move(*chat));
        }
    }
    return converted;
}

} // namespace quelm
