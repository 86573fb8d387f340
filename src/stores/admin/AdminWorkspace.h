#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A workspace as the administration console lists it; identified by id, its detail is asked
// for by slug.
struct AdminWorkspace {
    QString id;
    QString slug;
    QString name;
    std::optional<QString> quelmEmail;
    std::optional<QString> createdByEmail;
    qint64 memberCount = 0;
    std::optional<QString> createdAt;

    static AdminWorkspace decode(const JSONReader& json);
};

// The answer of GET "/v1/admin/workspaces".
struct AdminWorkspacesResponse {
    QList<AdminWorkspace> workspaces;

    static AdminWorkspacesResponse decode(const JSONReader& json);
};

} // namespace quelm
