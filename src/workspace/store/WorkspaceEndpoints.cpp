/*
 * Wraps each workspace operation as one coroutine request on the API client. Each builds its path
 * from the workspace base path for the slug, and member and invite ids go through
 * encodePathSegment. Each then awaits the matching client call. Only the audit fetch yields data:
 * the entries list taken out of the response wrapper. The other calls finish with nothing once the
 * client call returns.
 */
#include "workspace/store/WorkspaceEndpoints.h"

#include "service/APIClient.h"
#include "workspace/store/WorkspaceMember.h"

namespace quelm {

QCoro::Task<QList<AuditRow>> WorkspaceEndpoints::fetchAuditLog(APIClient* api, QString slug, int limit,
                                                               CancelToken cancel) {
    // The limit goes into the query as given, so 50 gives "…/audit?limit=50", and zero or a
    // negative number is sent as written.
    const QString path = APIClient::workspacePath(slug) + QStringLiteral("/audit?limit=%1").arg(limit);
    // The cancel token is moved into the request and not used again here.
    const AuditLogResponse response = co_await api->get<AuditLogResponse>(path, std::move(cancel));
    co_return response.entries;
}

QCoro::Task<void> WorkspaceEndpoints::createInvite(APIClient* api, QString slug,
                                                   CreateInviteRequest request) {
    co_await api->sendJSON(QStringLiteral("POST"),
                           APIClient::workspacePath(slug) + QStringLiteral("/invites"), request);
}

QCoro::Task<void> WorkspaceEndpoints::revokeInvite(APIClient* api, QString slug, QString inviteId) {
    // Only the invite id is passed through encodePathSegment before joining the path as one
    // segment.
    const QString path =
        APIClient::workspacePath(slug) + QStringLiteral("/invites/") + APIClient::encodePathSegment(inviteId);
    co_await api->send(QStringLiteral("DELETE"), path);
}

QCoro::Task<void> WorkspaceEndpoints::setMemberRole(APIClient* api, QString slug, QString userId,
                                                    QString role) {
    // The path is "…/members/<encoded id>/role"; the new role travels only in the JSON body.
    const QString path = APIClient::workspacePath(slug) + QStringLiteral("/members/") +
                         APIClient::encodePathSegment(userId) + QStringLiteral("/role");
    // Named: g++ 12 destroys a braced temporary twice inside a co_await expression.
    const MemberRolePatch patch{role};
    co_await api->sendJSON(QStringLiteral("PATCH"), path, patch);
}

QCoro::Task<void> WorkspaceEndpoints::removeMember(APIClient* api, QString slug, QString userId) {
    const QString path =
        APIClient::workspacePath(slug) + QStringLiteral("/members/") + APIClient::encodePathSegment(userId);
    co_await api->send(QStringLiteral("DELETE"), path);
}

// The DELETE targets the workspace's base path itself and sends no body.
QCoro::Task<void> WorkspaceEndpoints::deleteWorkspace(APIClient* api, QString slug) {
    co_await api->send(QStringLiteral("DELETE"), APIClient::workspacePath(slug));
}

} // namespace quelm
