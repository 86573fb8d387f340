/*
 * Decodes the signed-in identity, reading the workspace list and the nested user profile through
 * their own decode functions.
 */
#include "service/records/Me.h"

namespace quelm {

Me Me::decode(const JSONReader& json) {
    Me me;
    me.userId = json.string(QStringLiteral("userId"));
    me.personId = json.optionalString(QStringLiteral("personId"));
    me.workspaceId = json.optionalString(QStringLiteral("workspaceId"));
    me.workspaces = json.list<Workspace>(QStringLiteral("workspaces"));
    me.user = json.record<UserInfo>(QStringLiteral("user"));
    // Both stay nullopt when the key is missing or null, but an empty pendingAgreements array
    // gives an empty list.
    me.isAdmin = json.optionalBoolean(QStringLiteral("isAdmin"));
    me.pendingAgreements = json.optionalList<PendingAgreement>(QStringLiteral("pendingAgreements"));
    return me;
}

} // namespace quelm
