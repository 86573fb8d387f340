/*
 * Decodes invitation records and the per-address outcome of an invitation, and encodes the
 * invitation body. The pending list arrives under "invites". CreateInviteResult needs both its
 * lists here; WorkspaceEndpoints::createInvite falls back to reading "failed" alone when that
 * fails.
 */
#include "stores/workspace/WorkspaceInvite.h"

namespace quelm {

WorkspaceInvite WorkspaceInvite::decode(const JSONReader& json) {
    WorkspaceInvite i;
    i.id = json.string(QStringLiteral("id"));
    i.email = json.string(QStringLiteral("email"));
    i.role = json.string(QStringLiteral("role"));
    i.expiresAt = json.optionalString(QStringLiteral("expiresAt"));
    return i;
}

WorkspaceInvitesResponse WorkspaceInvitesResponse::decode(const JSONReader& json) {
    return WorkspaceInvitesResponse{json.list<WorkspaceInvite>(QStringLiteral("invites"))};
}

QJsonObject CreateInviteRequest::encode() const {
    // Holds exactly two keys, which sharedJSONEncoder().encodeRecord turns into the POST body.
    return QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("role"), role}};
}

CreateInviteResult::Invited CreateInviteResult::Invited::decode(const JSONReader& json) {
    // The service names the new invitation's id under "inviteId", not "id".
    return Invited{json.string(QStringLiteral("email")), json.string(QStringLiteral("inviteId"))};
}

CreateInviteResult::Failed CreateInviteResult::Failed::decode(const JSONReader& json) {
    return Failed{json.string(QStringLiteral("email")), json.string(QStringLiteral("reason"))};
}

CreateInviteResult CreateInviteResult::decode(const JSONReader& json) {
    CreateInviteResult r;
    // Either list missing makes this decode fail as a whole.
    r.invited = json.list<Invited>(QStringLiteral("invited"));
    r.failed = json.list<Failed>(QStringLiteral("failed"));
    return r;
}

} // namespace quelm
