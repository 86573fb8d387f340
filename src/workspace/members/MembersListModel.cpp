#include "workspace/members/MembersListModel.h"

#include "workspace/WorkspaceRoles.h"

#include <QSet>

#include <algorithm>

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
    update(std::move(rows));
}

QString MembersListModel::Row::key() const {
    return QString::number(int(kind)) + QLatin1Char(':') + (kind == Kind::Header ? title : id);
}

void MembersListModel::update(QList<Row> rows) {
    QSet<QString> wanted;
    for (const Row& row : rows) {
        wanted.insert(row.key());
    }
    // Rows that go, a run at a time from the bottom.
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        if (wanted.contains(m_rows.at(end).key())) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key())) {
            --first;
        }
        beginRemoveRows(QModelIndex(), first, end);
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }
    // What is left must come in the new order, or there is no telling rows apart.
    QSet<QString> held;
    for (const Row& row : std::as_const(m_rows)) {
        held.insert(row.key());
    }
    qsizetype next = 0;
    bool inOrder = true;
    for (const Row& row : std::as_const(rows)) {
        if (held.contains(row.key())) {
            inOrder = inOrder && next < m_rows.size() && m_rows.at(next).key() == row.key();
            ++next;
        }
    }
    if (!inOrder || next != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Rows that come, a run at a time from the top, and rows whose content changed.
    for (int i = 0; i < rows.size();) {
        if (i < m_rows.size() && m_rows.at(i).key() == rows.at(i).key()) {
            if (!(m_rows.at(i) == rows.at(i))) {
                m_rows[i] = rows.at(i);
                emit dataChanged(index(i), index(i));
            }
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < rows.size() && !held.contains(rows.at(last + 1).key())) {
            ++last;
        }
        beginInsertRows(QModelIndex(), i, last);
        m_rows.insert(i, last - i + 1, Row{});
        std::copy(rows.begin() + i, rows.begin() + last + 1, m_rows.begin() + i);
        endInsertRows();
        i = last + 1;
    }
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
