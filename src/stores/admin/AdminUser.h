#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A user account as the administration console lists it; identified by id.
struct AdminUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    qint64 workspaceCount = 0;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static AdminUser decode(const JSONReader& json);
};

// The answer of GET "/v1/admin/users".
struct AdminUsersResponse {
    QList<AdminUser> users;

    static AdminUsersResponse decode(const JSONReader& json);
};

} // namespace quelm
