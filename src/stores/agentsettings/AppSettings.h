#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// The user's model settings, the answer of GET and PUT "/v1/settings".
struct AppSettings {
    QString model;                     // the claude engine's model
    std::optional<QString> provider;   // the engine in use; absent means "claude"
    std::optional<QString> codexModel; // the codex engine's model; absent means "gpt-5.5"

    static AppSettings decode(const JSONReader& json);
    bool operator==(const AppSettings&) const = default;
};

} // namespace quelm
