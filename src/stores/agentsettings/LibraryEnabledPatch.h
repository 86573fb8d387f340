#pragma once

#include <QJsonObject>

namespace quelm {

// The body that turns one skill or subagent on or off.
struct LibraryEnabledPatch {
    bool enabled = false;

    QJsonObject encode() const { return QJsonObject{{QStringLiteral("enabled"), enabled}}; }
};

} // namespace quelm
