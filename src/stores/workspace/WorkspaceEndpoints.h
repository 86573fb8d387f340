#pragma once

#include "core/CancelToken.h"
#include "stores/workspace/AuditRow.h"
#include "stores/workspace/WorkspaceInvite.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quelm {

class APIClient;

// The requests under one workspace's path. The slug and every id become one path segment
// each, so no id can reach another workspace's or another member's path. Each throws what
// APIClient throws; none keeps state.
class WorkspaceEndpoints {
public:
    // GET …/audit?limit=<limit>: the entries, in the service's order.
    static QCoro::Task<QList<AuditRow>> fetchAuditLog(APIClient* api, QString slug, int limit,
                                                      CancelToken cancel = CancelToken());
    // POST …/invites: the service's word on each address. A 2xx answer whose body lists
    // nothing readable counts as every address invited.
    static QCoro::Task<CreateInviteResult> createInvite(APIClient* api, QString slug,
                                                        CreateInviteRequest request);
    // DELETE …/invites/<id>.
    static QCoro::Task<void> revokeInvite(APIClient* api, QString slug, QString inviteId);
    // PATCH …/members/<userId>/role with {"role": role}.
    static QCoro::Task<void> setMemberRole(APIClient* api, QString slug, QString userId, QString role);
    // DELETE …/members/<userId>.
    static QCoro::Task<void> removeMember(APIClient* api, QString slug, QString userId);
    // DELETE of the workspace itself.
    static QCoro::Task<void> deleteWorkspace(APIClient* api, QString slug);
};

} // namespace quelm
