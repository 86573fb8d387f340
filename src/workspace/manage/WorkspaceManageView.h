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
class AppState;

// Deletes the current workspace, guarded twice: its name must be typed exactly, and the
// deletion confirmed in a dialog.
class WorkspaceManageView : public QWidget {
    Q_OBJECT
public:
    WorkspaceManageView(AppState& state, QString slug, QString name, QWidget* parent = nullptr);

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

    AppState& m_state;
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
