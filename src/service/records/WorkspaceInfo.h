#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// A workspace as the service describes it; identified by id. The workspace screens and the
// administration console both receive it.
struct WorkspaceInfo {
    QString id;
    QString slug;
    QString name;
    // The agent's own address and name in this workspace.
    std::optional<QString> quelmEmail;
    std::optional<QString> quelmDisplayName;
    std::optional<QString> createdByUserId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static WorkspaceInfo decode(const JSONReader& json);
    bool operator==(const WorkspaceInfo&) const = default;
};

} // namespace quelm
