#pragma once

#include "core/CancelToken.h"
#include "core/Store.h"
#include "stores/workspace/AuditRow.h"
#include "stores/workspace/WorkspaceDetail.h"
#include "stores/workspace/WorkspaceInvite.h"
#include "stores/workspace/WorkspaceMember.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// What the current workspace's screens show: the workspace, its members and invitations,
// its audit log. Every value is held under the slug it was loaded for and read back only
// for that slug, so one workspace's members never show (or get acted on) under another's
// screen while a load for the new one is still running.
class WorkspaceStore : public ActionStore {
    Q_OBJECT
public:
    // The most audit entries one load asks for.
    static constexpr int kAuditLimit = 100;

    explicit WorkspaceStore(APIClient* api, QObject* parent = nullptr);

    // The client every request of this store goes through.
    APIClient* api() const { return m_api; }

    std::optional<WorkspaceDetail> detail(const QString& slug) const;
    std::optional<QList<WorkspaceMember>> members(const QString& slug) const;
    // Absent also after the invitations could not be loaded.
    std::optional<QList<WorkspaceInvite>> invites(const QString& slug) const;
    std::optional<QList<AuditRow>> audit(const QString& slug) const;

    // Loads never throw: a failure lands in loadError and keeps what was held.
    QCoro::Task<void> load(QString slug, CancelToken cancel = CancelToken());
    // Members and invitations together; a failure of the invitations alone is silent and
    // leaves them absent.
    QCoro::Task<void> loadMembers(QString slug, CancelToken cancel = CancelToken());
    QCoro::Task<void> loadAudit(QString slug, CancelToken cancel = CancelToken());

    // Actions: each clears actionError, sends its change and on success reloads members and
    // invitations; a failure lands in actionError and reloads nothing. Each gives whether
    // the service accepted the change. An invitation whose answer lists the address among the
    // failed ones is not accepted: actionError names the address and the service's reason.
    QCoro::Task<bool> invite(QString slug, QString email, QString role);
    QCoro::Task<bool> revokeInvite(QString slug, QString inviteId);
    QCoro::Task<bool> setMemberRole(QString slug, QString userId, QString role);
    QCoro::Task<bool> removeMember(QString slug, QString userId);

    // Empties every value and text; isLoading keeps its value.
    void reset();

signals:
    void detailChanged();
    void membersChanged();
    void invitesChanged();
    void auditChanged();

private:
    APIClient* m_api;
    template <typename Change> QCoro::Task<bool> runMemberAction(QString slug, Change change);

    QHash<QString, WorkspaceDetail> m_detail;
    QHash<QString, QList<WorkspaceMember>> m_members;
    QHash<QString, QList<WorkspaceInvite>> m_invites;
    QHash<QString, QList<AuditRow>> m_audit;
};

} // namespace quelm
