#pragma once

#include "service/JsonReader.h"
#include "service/PendingAgreement.h"
#include "service/UserInfo.h"
#include "service/Workspace.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// The signed-in identity, the answer of GET "/v1/me".
struct Me {
    QString userId;
    std::optional<QString> personId;
    std::optional<QString> workspaceId; // the current workspace
    QList<Workspace> workspaces;        // in the service's order; may be empty
    UserInfo user;
    std::optional<bool> isAdmin;
    std::optional<QList<PendingAgreement>> pendingAgreements;

    static Me decode(const JsonReader& json);
    bool operator==(const Me&) const = default;
};

} // namespace quelm
