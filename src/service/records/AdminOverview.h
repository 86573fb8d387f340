/*
 * Declares the admin overview records: two blocks of counts, the newest users and the newest
 * workspaces. Each has a static decode that reads one JSON object through JSONReader. Every count
 * is read as a required integer, so the zero defaults never survive a decode that succeeds.
 */
#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// Service-wide counts.
struct AdminTotals {
    qint64 users = 0;
    qint64 workspaces = 0;
    qint64 memberships = 0;
    qint64 workspacesWithQuelm = 0;

    static AdminTotals decode(const JSONReader& json);
};

// New users and workspaces over recent periods.
struct AdminTrend {
    qint64 usersLast7d = 0;
    qint64 usersLast30d = 0;
    qint64 workspacesLast7d = 0;
    qint64 workspacesLast30d = 0;

    static AdminTrend decode(const JSONReader& json);
};

// Only id and email must be present; createdAt is kept as the text the service sent.
struct AdminRecentUser {
    QString id;
    QString email;
    std::optional<QString> displayName;
    std::optional<QString> createdAt;

    static AdminRecentUser decode(const JSONReader& json);
};

struct AdminRecentWorkspace {
    QString id;
    QString slug;
    QString name;
    std::optional<QString> createdByEmail;
    qint64 memberCount = 0;
    std::optional<QString> createdAt;

    static AdminRecentWorkspace decode(const JSONReader& json);
};

// The answer of GET "/v1/admin/overview".
struct AdminOverview {
    AdminTotals totals;
    AdminTrend trend;
    QList<AdminRecentUser> recentUsers;
    QList<AdminRecentWorkspace> recentWorkspaces;

    static AdminOverview decode(const JSONReader& json);
};

} // namespace quelm
