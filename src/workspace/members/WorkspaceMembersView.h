#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;

namespace quelm {

class ActionErrorRow;
class AsyncContentView;
class MembersListDelegate;
class MembersListModel;
class WorkspaceStore;

// The people of one workspace: invite by e-mail with a role, the members with their role
// pickers and remove buttons, the pending invitations with "Revoke". From the keyboard those
// controls are buttons of the list's current row, next after the list with Tab. Every member but the
// owner has both controls, whoever views them; the service decides what is allowed.
class WorkspaceMembersView : public QWidget {
    Q_OBJECT
public:
    // The store outlives every screen: the windows go before the state that owns it.
    WorkspaceMembersView(WorkspaceStore* store, QString slug, QWidget* parent = nullptr);

    QString slug() const { return m_slug; }
    MembersListModel* model() const { return m_model; }
    MembersListDelegate* delegate() const { return m_delegate; }
    // The list while the content shows, else null.
    QListView* listView() const;

    // "Send invite" is offered for an address that is not blank, while no invitation is on its way.
    bool canSendInvite() const;

    // The role change a picker asked for (also what its menu calls).
    void changeRole(const QString& userId, const QString& role);
    void removeMember(const QString& userId);
    void revokeInvite(const QString& inviteId);
    void sendInvite();

private:
    void updateState();
    void updateLists();
    void updateActionError();
    void updateSendButton();
    QWidget* buildContent(QWidget* parent);
    void showRolePicker(const QString& userId, const QString& role, const QRect& anchor);
    // The buttons of the list's current row, or null.
    QWidget* rowControls() const;
    void showRowControls(const QModelIndex& current);
    // The keyboard goes to the list when it is on the row's buttons, which are about to go.
    void keepKeyboardOffControls();
    // The row's buttons named after its person and role, as they are now.
    void nameRowControls();
    void setInviting(bool value);

    WorkspaceStore* m_store;
    QString m_slug;
    AsyncContentView* m_content;
    MembersListModel* m_model;
    MembersListDelegate* m_delegate;
    QString m_inviteEmail;
    QString m_inviteRole = QStringLiteral("member");
    bool m_inviting = false;

    QPointer<QLineEdit> m_email;
    QPointer<QComboBox> m_role;
    QPointer<QPushButton> m_send;
    QPointer<ActionErrorRow> m_error;
    QPointer<QListView> m_list;
    // The row whose buttons are up: the list's current row.
    QPersistentModelIndex m_controlsIndex;
};

} // namespace quelm
