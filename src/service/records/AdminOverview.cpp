/*
 * Builds the admin overview from one JSON object. The top-level decode reads totals and trend as
 * nested records, and reads the recent users and workspaces arrays element by element, through the
 * per-type decode functions below. A required key that is missing, null or of the wrong type
 * throws DecodingError, so one bad field anywhere fails the whole overview instead of leaving a
 * partly filled record.
 */
#include "service/records/AdminOverview.h"

namespace quelm {

AdminTotals AdminTotals::decode(const JSONReader& json) {
    AdminTotals t;
    t.users = json.integer(QStringLiteral("users"));
    t.workspaces = json.integer(QStringLiteral("workspaces"));
    t.memberships = json.integer(QStringLiteral("memberships"));
    t.workspacesWithQuelm = json.integer(QStringLiteral("workspacesWithQuelm"));
    return t;
}

AdminTrend AdminTrend::decode(const JSONReader& json) {
    AdminTrend t;
    t.usersLast7d = json.integer(QStringLiteral("usersLast7d"));
    t.usersLast30d = json.integer(QStringLiteral("usersLast30d"));
    t.workspacesLast7d = json.integer(QStringLiteral("workspacesLast7d"));
    t.workspacesLast30d = json.integer(QStringLiteral("workspacesLast30d"));
    return t;
}

// id and email are required, while displayName and createdAt are optional: an entry with
// "displayName": null decodes, but one without email fails.
AdminRecentUser AdminRecentUser::decode(const JSONReader& json) {
    AdminRecentUser u;
    u.id = json.string(QStringLiteral("id"));
    u.email = json.string(QStringLiteral("email"));
    u.displayName = json.optionalString(QStringLiteral("displayName"));
    u.createdAt = json.optionalString(QStringLiteral("createdAt"));
    return u;
}

AdminRecentWorkspace AdminRecentWorkspace::decode(const JSONReader& json) {
    AdminRecentWorkspace w;
    w.id = json.string(QStringLiteral("id"));
    w.slug = json.string(QStringLiteral("slug"));
    w.name = json.string(QStringLiteral("name"));
    w.createdByEmail = json.optionalString(QStringLiteral("createdByEmail"));
    w.memberCount = json.integer(QStringLiteral("memberCount"));
    w.createdAt = json.optionalString(QStringLiteral("createdAt"));
    return w;
}

// A list of 2048 or more entries is decoded in chunks on the thread pool, and the error reported
// is still that of its first bad element.
AdminOverview AdminOverview::decode(const JSONReader& json) {
    AdminOverview o;
    o.totals = json.record<AdminTotals>(QStringLiteral("totals"));
    o.trend = json.record<AdminTrend>(QStringLiteral("trend"));
    o.recentUsers = json.list<AdminRecentUser>(QStringLiteral("recentUsers"));
    o.recentWorkspaces = json.list<AdminRecentWorkspace>(QStringLiteral("recentWorkspaces"));
    return o;
}

} // namespace quelm
