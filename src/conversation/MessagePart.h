#pragma once

#include "conversation/ToolCall.h"

#include <QString>
#include <QUuid>

namespace quelm {

// One part of a message: a run of text (Markdown for answers) or one tool call.
struct MessagePart {
    enum class Kind { Text, Tool };

    QUuid id;
    Kind kind = Kind::Text;
    QString text;  // Kind::Text
    ToolCall tool; // Kind::Tool

    static MessagePart makeText(QString text);
    static MessagePart makeTool(ToolCall call);

    bool isText() const { return kind == Kind::Text; }
    bool isTool() const { return kind == Kind::Tool; }
};

} // namespace quelm
