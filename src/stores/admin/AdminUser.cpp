/*
 * Decodes one user record and the users answer from JSON; id, email and the workspace count go
 * through the plain readers, while display name and both timestamps go through optional readers
 * into std::optional fields.
 */
#include "stores/admin/AdminUser.h"

namespace quelm {

AdminUser AdminUser::decode(const JSONReader& json) {
    AdminUser u;
    u.id = json.string(QStringLiteral("id"));
    u.email = json.string(QStringLiteral("email"));
    u.displayName = json.optionalString(QStringLiteral("displayName"));
    u.workspaceCount = json.integer(QStringLiteral("workspaceCount"));
    u.createdAt = json.optionalString(QStringLiteral("createdAt"));
    u.updatedAt = json.optionalString(QStringLiteral("updatedAt"));
    return u;
}

AdminUsersResponse AdminUsersResponse::decode(const JSONReader& json) {
    return AdminUsersResponse{json.list<AdminUser>(QStringLiteral("users"))};
}

} // namespace quelm
