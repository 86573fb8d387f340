#pragma once

#include "service/json/JSONReader.h"
#include "service/records/WorkspaceInfo.h"

#include <QString>

#include <optional>

namespace quelm {

// The viewer's own membership in a workspace.
struct WorkspaceMembership {
    QString workspaceId;
    QString userId;
    std::optional<QString> personId;
    QString role;
    std::optional<QString> joinedAt;

    static WorkspaceMembership decode(const JSONReader& json);
    bool operator==(const WorkspaceMembership&) const = default;
};

// The answer for one workspace: the workspace, the viewer's membership and the head count.
struct WorkspaceDetail {
    WorkspaceInfo workspace;
    WorkspaceMembership membership;
    qint64 memberCount = 0;

    static WorkspaceDetail decode(const JSONReader& json);
    bool operator==(const WorkspaceDetail&) const = default;
};

} // namespace quelm
