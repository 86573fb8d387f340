#pragma once

#include "service/json/AnyJSON.h"
#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// One part of a stored message. Its keys are read exactly as spelled ("toolCallId"),
// never through the snake_case conversion.
struct StoredPart {
    QString type; // e.g. "text", "tool" or "dynamic-tool"
    std::optional<QString> text;
    std::optional<QString> toolName;
    std::optional<QString> toolCallId;
    std::optional<AnyJSON> input;  // JSON null reads as absent
    std::optional<AnyJSON> output; // JSON null reads as absent
    std::optional<QString> errorText; // present: the tool failed

    static StoredPart decode(const JSONReader& json);
    bool operator==(const StoredPart&) const = default;
};

} // namespace quelm
