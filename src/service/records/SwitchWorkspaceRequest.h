#pragma once

#include <QJsonObject>
#include <QString>

namespace quelm {

// The body of the workspace switch; the shared encoder writes {"workspace_id": …}.
struct SwitchWorkspaceRequest {
    QString workspaceId;

    QJsonObject encode() const;
};

} // namespace quelm
