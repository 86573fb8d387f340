#include "workspace/members/MembersListModel.h"

#include "core/RunInBackground.h"
#include "workspace/WorkspaceRoles.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>

namespace quelm {

void MembersListModel::setContent(const QList<WorkspaceMember>& members,
                                  const std::optional<QList<WorkspaceInvite>>& invites) {
    // Short content counts too: a long one still being compared is then out of date.
    const quint64 generation = ++m_generation;
    Titles titles{tr("Members"), tr("Pending invites")};
    const qsizetype count = members.size() + (invites ? invites->size() : 0);
    if (m_rows.size() <= kBackgroundRows && count <= kBackgroundRows) {
        apply(compare(m_rows, makeRows(titles, members, invites)));
        return;
    }
    ++m_comparisons;
    QCoro::Task<void> comparing = compareInBackground(generation, std::move(titles), members, invites);
    Q_UNUSED(comparing);
}

QCoro::Task<void> MembersListModel::compareInBackground(quint64 generation, Titles titles,
                                                        QList<WorkspaceMember> members,
                                                        std::optional<QList<WorkspaceInvite>> invites) {
    struct Inputs {
        QList<Row> held;
        QList<WorkspaceMember> members;
        std::optional<QList<WorkspaceInvite>> invites;
    };
    auto inputs = std::make_shared<Inputs>(Inputs{m_rows, std::move(members), std::move(invites)});
    QPointer<MembersListModel> self(this);
    // Named, not a temporary of the co_await: written as one, this compiler's build corrupted
    // the heap.
    QCoro::Task<Changes> comparing =
        runInBackground<Changes>([inputs = std::move(inputs), titles = std::move(titles)] {
            // Moved out of the capture, the worker's copy of the rows held is gone before the GUI
            // thread takes the steps; changing the rows then does not copy all of them first.
            const Inputs in = std::move(*inputs);
            return compare(in.held, makeRows(titles, in.members, in.invites));
        });
    Changes changes = co_await comparing;
    if (!self) {
        letGo(std::move(changes.rows));
        co_return;
    }
    --m_comparisons;
    if (generation == m_generation) {
        apply(std::move(changes));
    } else {
        letGo(std::move(changes.rows));
    }
    if (m_comparisons == 0) {
        emit comparingFinished();
    }
}

QList<MembersListModel::Row>
MembersListModel::makeRows(const Titles& titles, const QList<WorkspaceMember>& members,
                           const std::optional<QList<WorkspaceInvite>>& invites) {
    QList<Row> rows;
    rows.reserve(members.size() + (invites ? invites->size() : 0) + 2);
    rows.append({Kind::Header, titles.members, {}, {}, {}});
    for (const WorkspaceMember& m : members) {
        rows.append({Kind::Member, m.displayName, m.email, m.userId, m.role});
    }
    if (invites && !invites->isEmpty()) {
        rows.append({Kind::Header, titles.invites, {}, {}, {}});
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
    return rows;
}

MembersListModel::Row::Key MembersListModel::Row::key() const {
    return {int(kind), kind == Kind::Header ? title : id};
}

bool MembersListModel::Row::sameRow(const Row& other) const {
    return kind == other.kind && (kind == Kind::Header ? title == other.title : id == other.id);
}

MembersListModel::Changes MembersListModel::compare(const QList<Row>& held, QList<Row> rows) {
    Changes out;
    if (held.isEmpty()) {
        if (!rows.isEmpty()) {
            out.steps.append({Step::What::Insert, 0, rows.size() - 1});
        }
        out.rows = std::move(rows);
        return out;
    }
    // The rows both lists begin and end with are the same rows in place; only those between
    // are told apart by key. A reload of a long list mostly changes a few rows, or none.
    const qsizetype common = std::min(held.size(), rows.size());
    qsizetype head = 0;
    while (head < common && held.at(head).sameRow(rows.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < common - head && held.at(held.size() - 1 - tail).sameRow(rows.at(rows.size() - 1 - tail))) {
        ++tail;
    }
    const qsizetype heldEnd = held.size() - tail;
    const qsizetype newEnd = rows.size() - tail;

    // The rows held between that stay, in their order.
    QList<qsizetype> kept;
    QSet<Row::Key> keptKeys;
    if (heldEnd > head) {
        QSet<Row::Key> wanted;
        wanted.reserve(newEnd - head);
        for (qsizetype i = head; i < newEnd; ++i) {
            wanted.insert(rows.at(i).key());
        }
        QList<bool> stays(heldEnd - head);
        for (qsizetype i = head; i < heldEnd; ++i) {
            Row::Key key = held.at(i).key();
            stays[i - head] = wanted.contains(key);
            if (stays.at(i - head)) {
                kept.append(i);
                keptKeys.insert(std::move(key));
            }
        }
        // Rows that go, a run at a time from the bottom: the positions of those above hold.
        for (qsizetype end = heldEnd - 1; end >= head;) {
            if (stays.at(end - head)) {
                --end;
                continue;
            }
            qsizetype first = end;
            while (first > head && !stays.at(first - 1 - head)) {
                --first;
            }
            out.steps.append({Step::What::Remove, first, end});
            end = first - 1;
        }
    }
    // What is left must come in the new order, or there is no telling rows apart.
    qsizetype next = 0;
    bool inOrder = true;
    for (qsizetype i = head; i < newEnd && inOrder && !kept.isEmpty(); ++i) {
        if (keptKeys.contains(rows.at(i).key())) {
            inOrder = next < kept.size() && held.at(kept.at(next)).sameRow(rows.at(i));
            ++next;
        }
    }
    if (!inOrder || next != kept.size()) {
        out.steps = {{Step::What::Reset}};
        out.rows = std::move(rows);
        return out;
    }
    // Rows that come, a run at a time from the top: the rows above are then the new ones.
    // `source` notes which row held each row between ends up as, -1 for one that comes.
    QList<qsizetype> source;
    source.reserve(newEnd - head);
    next = 0;
    for (qsizetype i = head; i < newEnd;) {
        if (keptKeys.contains(rows.at(i).key())) {
            source.append(kept.at(next++));
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < newEnd && !keptKeys.contains(rows.at(last + 1).key())) {
            ++last;
        }
        out.steps.append({Step::What::Insert, i, last});
        source.insert(source.size(), last - i + 1, -1);
        i = last + 1;
    }
    // Rows whose content changed, a run at a time.
    const auto changed = [&](qsizetype i) {
        qsizetype from = i < head ? i : i >= newEnd ? i - rows.size() + held.size() : source.at(i - head);
        return from >= 0 && !(held.at(from) == rows.at(i));
    };
    for (qsizetype i = 0; i < rows.size();) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < rows.size() && changed(last + 1)) {
            ++last;
        }
        out.steps.append({Step::What::Change, i, last});
        i = last + 1;
    }
    out.rows = std::move(rows);
    return out;
}

void MembersListModel::apply(Changes changes) {
    QList<Row>& rows = changes.rows;
    for (qsizetype s = 0; s < changes.steps.size(); ++s) {
        const Step& step = changes.steps.at(s);
        // The last step leaves the new rows, taken whole: a long list is not copied row by row.
        const bool whole = s == changes.steps.size() - 1;
        const int first = int(step.first);
        const int last = int(step.last);
        const auto copyRows = [&] {
            std::copy(rows.cbegin() + first, rows.cbegin() + last + 1, m_rows.begin() + first);
        };
        switch (step.what) {
        case Step::What::Reset:
            beginResetModel();
            m_rows.swap(rows);
            endResetModel();
            break;
        case Step::What::Remove:
            beginRemoveRows(QModelIndex(), first, last);
            if (whole) {
                m_rows.swap(rows);
            } else {
                m_rows.remove(first, last - first + 1);
            }
            endRemoveRows();
            break;
        case Step::What::Insert:
            beginInsertRows(QModelIndex(), first, last);
            if (whole) {
                m_rows.swap(rows);
            } else {
                m_rows.insert(first, last - first + 1, Row{});
                copyRows();
            }
            endInsertRows();
            break;
        case Step::What::Change:
            if (whole) {
                m_rows.swap(rows);
            } else {
                copyRows();
            }
            emit dataChanged(index(first), index(last));
            break;
        }
    }
    // Either the rows held before, or the new ones when nothing changed.
    letGo(std::move(rows));
}

void MembersListModel::letGo(QList<Row> rows) {
    if (rows.size() > kBackgroundRows) {
        freeInBackground(std::move(rows));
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
