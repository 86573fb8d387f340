#pragma once

#include <QCoreApplication>
#include <QString>

class QMessageBox;
class QPushButton;

namespace quelm {

// The question asked before something is removed for good: "Delete" beside "Cancel". It opens
// with the keyboard on Cancel, which Return, Space and Escape press, so that a key meant for the
// window behind it never deletes; Delete is pressed on purpose, with Tab or the mouse.
class DeleteConfirmation {
    Q_DECLARE_TR_FUNCTIONS(DeleteConfirmation)
public:
    // A window-modal box over `parent` (shown with open(), answered through its signals) asking
    // `question`, with "<name> will be permanently removed." under it; `name` is the user's or
    // the service's text, shown as written. Its buttons are named "confirmDeleteButton" and
    // "cancelDeleteButton".
    static QMessageBox* make(const QString& question, const QString& name, QWidget* parent);
    static QPushButton* deleteButton(const QMessageBox* box);
};

} // namespace quelm
