/*
 * Holds what the current workspace's screens read: detail, members, open invites and audit
 * entries. Each is a Qt property whose NOTIFY signal is emitted when it changes. Every value is an
 * optional, so the empty state that reset leaves stays distinct from a list that came back with no
 * entries. The getters return the optionals by value.
 */
#pragma once

#include "service/Store.h"
#include "workspace/store/AuditRow.h"
#include "workspace/store/WorkspaceDetail.h"
#include "workspace/store/WorkspaceInvite.h"
#include "workspace/store/WorkspaceMember.h"

#include <QList>

#include <optional>

namespace quelm {

// What the current workspace's screens show.
class WorkspaceStore : public ActionStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<WorkspaceDetail> detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(std::optional<QList<WorkspaceMember>> members READ members NOTIFY membersChanged)
    Q_PROPERTY(std::optional<QList<WorkspaceInvite>> invites READ invites NOTIFY invitesChanged)
    Q_PROPERTY(std::optional<QList<AuditRow>> audit READ audit NOTIFY auditChanged)
public:
    explicit WorkspaceStore(APIClient* api, QObject* parent = nullptr);

    std::optional<WorkspaceDetail> detail() const { return m_detail; }
    std::optional<QList<WorkspaceMember>> members() const { return m_members; }
    std::optional<QList<WorkspaceInvite>> invites() const { return m_invites; }
    std::optional<QList<AuditRow>> audit() const { return m_audit; }

    // Empties every value and text; isLoading keeps its value.
    void reset();

signals:
    void detailChanged();
    void membersChanged();
    void invitesChanged();
    void auditChanged();

private:
    // Each stays empty until filled from outside this class; reset empties all four again.
    std::optional<WorkspaceDetail> m_detail;
    std::optional<QList<WorkspaceMember>> m_members;
    std::optional<QList<WorkspaceInvite>> m_invites;
    std::optional<QList<AuditRow>> m_audit;
};

} // namespace quelm
