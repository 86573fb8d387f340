/*
 * Decodes a member row (four required strings) and the list under "members", and encodes a role
 * change as {"role": role} for WorkspaceEndpoints::setMemberRole.
 */
#include "stores/workspace/WorkspaceMember.h"

namespace quelm {

WorkspaceMember WorkspaceMember::decode(const JSONReader& json) {
    WorkspaceMember m;
    m.userId = json.string(QStringLiteral("userId"));
    m.displayName = json.string(QStringLiteral("displayName"));
    m.email = json.string(QStringLiteral("email"));
    m.role = json.string(QStringLiteral("role"));
    return m;
}

WorkspaceMembersResponse WorkspaceMembersResponse::decode(const JSONReader& json) {
    return WorkspaceMembersResponse{json.list<WorkspaceMember>(QStringLiteral("members"))};
}

QJsonObject MemberRolePatch::encode() const {
    return QJsonObject{{QStringLiteral("role"), role}};
}

} // namespace quelm
