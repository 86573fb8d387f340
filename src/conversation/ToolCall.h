#pragma once

#include <QString>

#include <optional>

namespace quelm {

enum class ToolState { Running, Completed, Failed };

// One call of a tool by the agent, found by callID within one message.
struct ToolCall {
    QString callID;
    QString name;
    QString inputJSON;  // display text of the input; empty until known
    QString outputJSON; // display text of the output; empty until known
    std::optional<QString> errorText;
    ToolState state = ToolState::Running;
};

} // namespace quelm
