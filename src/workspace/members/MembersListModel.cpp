#include "workspace/members/MembersListModel.h"

#include "workspace/WorkspaceRoles.h"

#include <QHash>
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
        // Thousands of invitations share a handful of roles: each label is made once.
        QHash<QString, QString> labels;
        for (const WorkspaceInvite& i : *invites) {
            auto label = labels.constFind(i.role);
            if (label == labels.constEnd()) {
                label = labels.insert(i.role, WorkspaceRoles::capitalized(i.role));
            }
            rows.append({Kind::Invite, i.email, *label, i.id, i.role});
        }
    }
    update(std::move(rows));
}

MembersListModel::Row::Key MembersListModel::Row::key() const {
    return {int(kind), kind == Kind::Header ? title : id};
}

bool MembersListModel::Row::sameRow(const Row& other) const {
    return kind == other.kind && (kind == Kind::Header ? title == other.title : id == other.id);
}

void MembersListModel::update(QList<Row> rows) {
    if (m_rows.isEmpty()) {
        // The first content: taken as it is, not copied row by row.
        if (!rows.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
            m_rows = std::move(rows);
            endInsertRows();
        }
        return;
    }
    // The rows both lists begin and end with are the same rows in place; only those between
    // are told apart by key. A reload of a long list mostly changes a few rows, or none.
    const qsizetype common = std::min(m_rows.size(), rows.size());
    qsizetype head = 0;
    while (head < common && m_rows.at(head).sameRow(rows.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < common - head &&
           m_rows.at(m_rows.size() - 1 - tail).sameRow(rows.at(rows.size() - 1 - tail))) {
        ++tail;
    }
    const qsizetype newEnd = rows.size() - tail;

    // Rows that go, a run at a time from the bottom.
    if (m_rows.size() - tail > head) {
        QSet<Row::Key> wanted;
        wanted.reserve(newEnd - head);
        for (qsizetype i = head; i < newEnd; ++i) {
            wanted.insert(rows.at(i).key());
        }
        for (qsizetype end = m_rows.size() - tail - 1; end >= head;) {
            if (wanted.contains(m_rows.at(end).key())) {
                --end;
                continue;
            }
            qsizetype first = end;
            while (first > head && !wanted.contains(m_rows.at(first - 1).key())) {
                --first;
            }
            beginRemoveRows(QModelIndex(), int(first), int(end));
            m_rows.remove(first, end - first + 1);
            endRemoveRows();
            end = first - 1;
        }
    }
    // What is left must come in the new order, or there is no telling rows apart.
    const qsizetype heldEnd = m_rows.size() - tail;
    QSet<Row::Key> held;
    held.reserve(heldEnd - head);
    for (qsizetype i = head; i < heldEnd; ++i) {
        held.insert(m_rows.at(i).key());
    }
    qsizetype next = head;
    bool inOrder = true;
    for (qsizetype i = head; i < newEnd && inOrder && !held.isEmpty(); ++i) {
        if (held.contains(rows.at(i).key())) {
            inOrder = next < heldEnd && m_rows.at(next).sameRow(rows.at(i));
            ++next;
        }
    }
    if (!inOrder || next != heldEnd) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Rows that come, a run at a time from the top.
    for (qsizetype i = head; i < newEnd;) {
        if (held.contains(rows.at(i).key())) {
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < newEnd && !held.contains(rows.at(last + 1).key())) {
            ++last;
        }
        beginInsertRows(QModelIndex(), int(i), int(last));
        if (i == m_rows.size()) {
            // At the end (a section that comes): no rows to move aside.
            m_rows.reserve(rows.size());
            for (qsizetype r = i; r <= last; ++r) {
                m_rows.append(std::move(rows[r]));
                rows[r] = m_rows.at(r);
            }
        } else {
            m_rows.insert(i, last - i + 1, Row{});
            std::copy(rows.begin() + i, rows.begin() + last + 1, m_rows.begin() + i);
        }
        endInsertRows();
        i = last + 1;
    }
    // Rows whose content changed, a run at a time.
    for (qsizetype i = 0; i < rows.size();) {
        if (m_rows.at(i) == rows.at(i)) {
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < rows.size() && !(m_rows.at(last + 1) == rows.at(last + 1))) {
            ++last;
        }
        std::copy(rows.begin() + i, rows.begin() + last + 1, m_rows.begin() + i);
        emit dataChanged(index(int(i)), index(int(last)));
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
