#include "workspace/members/MembersListModel.h"

#include "workspace/WorkspaceRoles.h"

namespace quelm {

void MembersListModel::setContent(const QList<WorkspaceMember>& members,
                                  const std::optional<QList<WorkspaceInvite>>& invites) {
    QList<Row> rows;
    rows.reserve(members.size() + (invites ? invites->size() : 0) + 2);
    rows.append({Kind::Header, tr("Members"), {}, {}, {}});
    for (const WorkspaceMember& m : members) {
        rows.append({Kind::Member, m.displayName, m.email, m.userId, m.role});
    }
    if (invites && !invites->isEmpty()) {
        rows.append({Kind::Header, tr("Pending invites"), {}, {}, {}});
        for (const WorkspaceInvite& i : *invites) {
            rows.append({Kind::Invite, i.email, WorkspaceRoles::capitalized(i.role), i.id, i.role});
        }
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int MembersListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MembersListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case KindRole:
        return int(row.kind);
    case IdRole:
        return row.id;
    case SubtitleRole:
        return row.subtitle;
    case MemberRoleRole:
        return row.role;
    default:
        return {};
    }
}

Qt::ItemFlags MembersListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return kind(index.row()) == Kind::Header ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

MembersListModel::Kind MembersListModel::kind(int row) const {
    return m_rows.at(row).kind;
}

int MembersListModel::rowOf(Kind kind, const QString& id) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == kind && m_rows.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

} // namespace quelm
