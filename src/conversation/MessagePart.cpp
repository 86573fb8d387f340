/*
 * Builds the two kinds of message part, each stamped with a fresh random id from freshUuid().
 */
#include "conversation/MessagePart.h"

#include "conversation/FreshUuid.h"

namespace quelm {

MessagePart MessagePart::makeText(QString text) {
    MessagePart p;
    p.id = freshUuid();
    p.kind = Kind::Text;
    p.text = std::move(text);
    return p;
}

MessagePart MessagePart::makeTool(ToolCall call) {
    MessagePart p;
    p.id = freshUuid();
    p.kind = Kind::Tool;
    p.tool = std::move(call);
    return p;
}

} // namespace quelm
