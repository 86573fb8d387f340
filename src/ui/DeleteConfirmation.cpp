#include "ui/DeleteConfirmation.h"

#include "ui/MessageBoxText.h"
#include "ui/PlainText.h"

#include <QMessageBox>
#include <QPushButton>

namespace quelm {

QMessageBox* DeleteConfirmation::make(const QString& question, const QString& name, QWidget* parent) {
    // The question is the box's text; the window keeps the application's name (a window manager
    // cut the question short in a narrow title bar).
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), question, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    MessageBoxText::setDetail(box, tr("\"%1\" will be permanently removed.").arg(PlainText::isolatedName(name)));
    PlainText::makePlain(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->addButton(tr("Delete"), QMessageBox::DestructiveRole)
        ->setObjectName(QStringLiteral("confirmDeleteButton"));
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    // Left to the box, the keyboard goes to its first button, Delete.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

QPushButton* DeleteConfirmation::deleteButton(const QMessageBox* box) {
    return box->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"));
}

} // namespace quelm
