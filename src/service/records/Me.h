#pragma once

#include "service/json/JSONReader.h"
#include "service/records/PendingAgreement.h"
#include "service/records/UserInfo.h"
#include "service/records/Workspace.h"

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

    static Me decode(const JSONReader& json);
    bool operator==(const Me&) const = default;
};

} // namespace quelm
