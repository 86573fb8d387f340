#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// A workspace as the service records it; identified by id. The workspace screens and the
// administration console both receive it.
struct WorkspaceInfo {
    QString id;
    QString slug;
    QString name;
    std::optional<QString> quelmEmail; // the service's agent in this workspace
    std::optional<QString> quelmDisplayName;
    std::optional<QString> createdByUserId;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static WorkspaceInfo decode(const JSONReader& json);
    bool operator==(const WorkspaceInfo&) const = default;
};

} // namespace quelm
