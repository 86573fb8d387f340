#include "conversation/MessagePart.h"

namespace quelm {

MessagePart MessagePart::makeText(QString text) {
    MessagePart p;
    p.id = QUuid::createUuid();
    p.kind = Kind::Text;
    p.text = std::move(text);
    return p;
}

MessagePart MessagePart::makeTool(ToolCall call) {
    MessagePart p;
    p.id = QUuid::createUuid();
    p.kind = Kind::Tool;
    p.tool = std::move(call);
    return p;
}

} // namespace quelm
