#pragma once

#include "stores/workspace/WorkspaceInvite.h"
#include "stores/workspace/WorkspaceMember.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>
#include <utility>

namespace quelm {

// The members of a workspace followed by its pending invitations, each group under its
// header, as one list. The invitations' header shows only when there are any. New content
// changes the rows in place (inserted, removed, changed), so the view's current row stays on
// its member or invitation.
class MembersListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Header, Member, Invite };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole,        // member: userId; invitation: id
        SubtitleRole,  // member: e-mail; invitation: role capitalised
        MemberRoleRole // member or invitation: the raw role
    };

    using QAbstractListModel::QAbstractListModel;

    void setContent(const QList<WorkspaceMember>& members,
                    const std::optional<QList<WorkspaceInvite>>& invites);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kind(int row) const;
    // The row of a member (by userId) or an invitation (by id); -1 when absent.
    int rowOf(Kind kind, const QString& id) const;

private:
    struct Row {
        Kind kind;
        QString title;
        QString subtitle;
        QString id;
        QString role;

        // Who the row is about: a member, an invitation or a header.
        using Key = std::pair<int, QString>;
        Key key() const;
        bool sameRow(const Row& other) const;
        bool operator==(const Row&) const = default;
    };
    // Moves from the rows held to `rows` with row signals; a reset only when rows held by both
    // have changed order.
    void update(QList<Row> rows);

    QList<Row> m_rows;
};

} // namespace quelm
