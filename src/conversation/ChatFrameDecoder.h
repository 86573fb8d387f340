#pragma once

#include "conversation/ChatStreamEvent.h"

#include <QByteArrayView>

#include <memory>
#include <optional>

namespace quelm {

// Turns one line of a streamed answer (without its line break) into at most one event.
// The line is one JSON frame, optionally after "data: ". Blank lines, lines that are not a
// decodable frame, unknown frame types and frames without the payload their type needs
// give nothing: the stream simply goes on with the next line.
//
// One decoder serves one stream: it keeps its JSON parser and buffers from line to line.
class ChatFrameDecoder {
public:
    ChatFrameDecoder();
    ~ChatFrameDecoder();
    ChatFrameDecoder(const ChatFrameDecoder&) = delete;
    ChatFrameDecoder& operator=(const ChatFrameDecoder&) = delete;

    // Const because it changes nothing the caller can see; the parser's memory is reused.
    std::optional<ChatStreamEvent> decode(QByteArrayView line) const;

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};

} // namespace quelm
