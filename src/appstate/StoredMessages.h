#pragma once

#include "conversation/ChatMessage.h"
#include "service/records/StoredUIMessage.h"

#include <optional>

namespace quelm {

// A message of a stored conversation as the transcript shows it: user and assistant messages
// with their text and tool parts. Anything else (another role, a part of another type, a
// message left without parts) is none.
std::optional<ChatMessage> convertStoredMessage(const StoredUIMessage& stored);
std::optional<MessagePart> convertStoredPart(const StoredPart& stored);
// The messages of a stored conversation that the transcript shows, in order. Safe on any
// thread: a conversation being opened is converted on a worker.
QList<ChatMessage> convertStoredMessages(const QList<StoredUIMessage>& stored);

} // namespace quelm
