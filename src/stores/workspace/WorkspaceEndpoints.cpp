/*
 * Builds each workspace request's path from APIClient::workspacePath and sends it through
 * APIClient. Reads return decoded records, and changes return once the service has answered.
 * createInvite is the one with a fallback: when the strict decode fails, it reads only the failed
 * list from the same bytes.
 */
#include "stores/workspace/WorkspaceEndpoints.h"

#include "service/APIClient.h"
#include "core/errors/DecodingError.h"
#include "service/json/JSONDecoder.h"
#include "service/json/JSONEncoder.h"
#include "service/json/JSONReader.h"
#include "stores/workspace/WorkspaceMember.h"

namespace quelm {

QCoro::Task<QList<AuditRow>> WorkspaceEndpoints::fetchAuditLog(APIClient* api, QString slug, int limit,
                                                               CancelToken cancel) {
    // The limit goes in unchecked as a decimal: 100 gives "…/audit?limit=100".
    const QString path = APIClient::workspacePath(slug) + QStringLiteral("/audit?limit=%1").arg(limit);
    const AuditLogResponse response = co_await api->get<AuditLogResponse>(path, std::move(cancel));
    co_return response.entries;
}

QCoro::Task<CreateInviteResult> WorkspaceEndpoints::createInvite(APIClient* api, QString slug,
                                                                 CreateInviteRequest request) {
    const QString path = APIClient::workspacePath(slug) + QStringLiteral("/invites");
    const QByteArray encoded = sharedJSONEncoder().encodeRecord(request);
    const QByteArray answer = co_await api->send(QStringLiteral("POST"), path, encoded);
    try {
        // The strict decode needs both the invited and failed lists.
        co_return sharedJSONDecoder().decode<CreateInviteResult>(answer);
    } catch (const DecodingError&) {
        // Read on below: an answer short of one list may still name the addresses that failed.
    }
    // Starts with empty invited and failed lists, so the fallback reports nothing as invited.
    CreateInviteResult partial;
    try {
        // A second parse of the same bytes that reads only "failed". For
        // {"failed":[{"email":"a@x","reason":"full"}]} with no "invited", the strict decode fails
        // and this yields one Failed entry.
        const JSONReader reader(JSONDecoder::parseObject(answer), sharedJSONDecoder().keyStrategy());
        partial.failed = reader.optionalList<CreateInviteResult::Failed>(QStringLiteral("failed"))
                             .value_or(QList<CreateInviteResult::Failed>());
    } catch (const DecodingError&) {
        // The service took the request and named no failure.
    }
    co_return partial;
}

QCoro::Task<void> WorkspaceEndpoints::revokeInvite(APIClient* api, QString slug, QString inviteId) {
    const QString path =
        APIClient::workspacePath(slug) + QStringLiteral("/invites/") + APIClient::encodePathSegment(inviteId);
    co_await api->send(QStringLiteral("DELETE"), path);
}

QCoro::Task<void> WorkspaceEndpoints::setMemberRole(APIClient* api, QString slug, QString userId,
                                                    QString role) {
    const QString path = APIClient::workspacePath(slug) + QStringLiteral("/members/") +
                         APIClient::encodePathSegment(userId) + QStringLiteral("/role");
    // Encodes to {"role": role} through MemberRolePatch::encode.
    const MemberRolePatch patch{role};
    co_await api->sendJSON(QStringLiteral("PATCH"), path, patch);
}

QCoro::Task<void> WorkspaceEndpoints::removeMember(APIClient* api, QString slug, QString userId) {
    const QString path =
        APIClient::workspacePath(slug) + QStringLiteral("/members/") + APIClient::encodePathSegment(userId);
    co_await api->send(QStringLiteral("DELETE"), path);
}

QCoro::Task<void> WorkspaceEndpoints::deleteWorkspace(APIClient* api, QString slug) {
    // The workspace path alone, sent with no body.
    co_await api->send(QStringLiteral("DELETE"), APIClient::workspacePath(slug));
}

} // namespace quelm
