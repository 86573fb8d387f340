#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QMessageBox;

namespace quelm {

class ActionErrorRow;
class FormSection;
class SessionActions;
class WorkspaceStore;

// Deletes the current workspace, guarded twice: its name must be typed exactly, and the
// deletion confirmed in a dialog.
class WorkspaceManageView : public QWidget {
    Q_OBJECT
public:
    // The store and the actions outlive every screen: the windows go before the state that
    // owns the one and implements the other.
    WorkspaceManageView(WorkspaceStore* store, SessionActions& actions, QString slug, QString name,
                        QWidget* parent = nullptr);

    // Whether "Delete workspace" is offered: the typed name matches and no deletion is on its way.
    bool canDelete() const;
    // Presents the confirmation dialog (what "Delete workspace" does).
    void askToDelete();
    // The dialog while it is shown, else null.
    QMessageBox* confirmation() const;

private:
    void updateActionError();
    void updateDeleteButton();
    void startDelete();

    WorkspaceStore* m_store;
    SessionActions& m_actions;
    QString m_slug;
    QString m_name;
    bool m_deleting = false;
    QLineEdit* m_confirmName;
    QPushButton* m_delete;
    FormSection* m_errorSection;
    ActionErrorRow* m_error;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quelm
