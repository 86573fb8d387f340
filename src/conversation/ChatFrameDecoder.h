#pragma once

#include "conversation/ChatStreamEvent.h"

#include <QByteArrayView>

#include <optional>

namespace quelm {

// Turns one line of a streamed answer (without its line break) into at most one event.
// The line is one JSON frame, optionally after "data: ". Blank lines, lines that are not a
// decodable frame, unknown frame types and frames without the payload their type needs
// give nothing: the stream simply goes on with the next line.
class ChatFrameDecoder {
public:
    std::optional<ChatStreamEvent> decode(QByteArrayView line) const;
};

} // namespace quelm
