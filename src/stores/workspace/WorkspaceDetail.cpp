/*
 * Decodes the answer for one workspace. The workspace goes through WorkspaceInfo's own decoder,
 * the viewer's membership through WorkspaceMembership::decode, and the head count through integer.
 * personId and joinedAt may be absent; the other fields are read as required.
 */
#include "stores/workspace/WorkspaceDetail.h"

namespace quelm {

WorkspaceMembership WorkspaceMembership::decode(const JSONReader& json) {
    WorkspaceMembership m;
    m.workspaceId = json.string(QStringLiteral("workspaceId"));
    m.userId = json.string(QStringLiteral("userId"));
    m.personId = json.optionalString(QStringLiteral("personId"));
    m.role = json.string(QStringLiteral("role"));
    m.joinedAt = json.optionalString(QStringLiteral("joinedAt"));
    return m;
}

WorkspaceDetail WorkspaceDetail::decode(const JSONReader& json) {
    WorkspaceDetail d;
    d.workspace = json.record<WorkspaceInfo>(QStringLiteral("workspace"));
    d.membership = json.record<WorkspaceMembership>(QStringLiteral("membership"));
    // Stored in a qint64 field that defaults to 0 when a value is built without decode.
    d.memberCount = json.integer(QStringLiteral("memberCount"));
    return d;
}

} // namespace quelm
