#pragma once

#include "stores/workspace/WorkspaceInvite.h"
#include "stores/workspace/WorkspaceMember.h"

#include <QAbstractListModel>
#include <QList>

#include <qcoro/qcorotask.h>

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

    // Content with more rows than this, before or after, is compared with the rows held on a
    // worker thread: a workspace of a hundred thousand people takes several frames to compare.
    static constexpr qsizetype kBackgroundRows = 2000;

    using QAbstractListModel::QAbstractListModel;

    // Short lists change at once; long ones once compared, the newest content winning over
    // content given before it that is still being compared.
    void setContent(const QList<WorkspaceMember>& members,
                    const std::optional<QList<WorkspaceInvite>>& invites);
    // Content given is still being compared on a worker: the rows may yet change.
    bool isComparing() const { return m_comparisons > 0; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kind(int row) const;
    // The row of a member (by userId) or an invitation (by id); -1 when absent.
    int rowOf(Kind kind, const QString& id) const;

signals:
    // isComparing() turned false: the last comparison running has finished, applied or dropped.
    void comparingFinished();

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
    // A run of rows told to the views: positions are those of the rows held at that step.
    struct Step {
        enum class What { Remove, Insert, Change, Reset } what;
        qsizetype first = 0;
        qsizetype last = 0;
    };
    // The new rows and the steps from the rows held to them.
    struct Changes {
        QList<Row> rows;
        QList<Step> steps;
    };
    struct Titles {
        QString members;
        QString invites;
    };

    static QList<Row> makeRows(const Titles& titles, const QList<WorkspaceMember>& members,
                               const std::optional<QList<WorkspaceInvite>>& invites);
    // Rows go a run at a time from the bottom, then come a run at a time from the top, then
    // change in place; a reset only when rows held by both have changed order. Reads only its
    // arguments, so it runs on any thread.
    static Changes compare(const QList<Row>& held, QList<Row> rows);
    QCoro::Task<void> compareInBackground(quint64 generation, Titles titles, QList<WorkspaceMember> members,
                                          std::optional<QList<WorkspaceInvite>> invites);
    // Takes the steps with their row signals.
    void apply(Changes changes);
    // Long lists are freed on a worker: their hundreds of thousands of strings take longer than a frame.
    static void letGo(QList<Row> rows);

    QList<Row> m_rows;
    // Counts the content given: a comparison that finishes after newer content came is dropped.
    // Only the newest content's steps change the rows, so a comparison's copy of them stays
    // what they are until it finishes.
    quint64 m_generation = 0;
    int m_comparisons = 0;
};

} // namespace quelm
