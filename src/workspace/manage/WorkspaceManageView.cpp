/*
 * Deletes a workspace once its name has been typed to confirm. Typing re-evaluates canDelete for
 * the delete button. A click opens a window-modal confirmation whose delete button calls
 * startDelete, which marks a deletion as running and hands it to SessionActions. The finish signal
 * for this slug clears that mark. The store's action errors show in a section above that stays
 * hidden while there is none.
 */
#include "workspace/manage/WorkspaceManageView.h"

#include "ui/ActionErrorRow.h"
#include "ui/DeleteConfirmation.h"
#include "ui/FocusHandOff.h"
#include "ui/FormSection.h"
#include "ui/GroupedForm.h"
#include "ui/NavigationTitle.h"
#include "ui/Style.h"
#include "session/SessionActions.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

WorkspaceManageView::WorkspaceManageView(WorkspaceStore* store, SessionActions& actions, QString slug,
                                         QString name, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(actions)
    , m_slug(std::move(slug))
    , m_name(std::move(name)) {
    setObjectName(QStringLiteral("workspaceManageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Manage workspace"), this));

    auto* form = new GroupedForm(this);
    layout->addWidget(form, 1);
    m_errorSection = form->addSection();
    m_error = new ActionErrorRow;
    m_errorSection->addRow(m_error);
    m_errorSection->setObjectName(QStringLiteral("actionErrorSection"));

    FormSection* danger =
        form->addSection(tr("Danger zone"), tr("Deleting a workspace is permanent and cannot be undone."));
    m_confirmName = new QLineEdit;
    m_confirmName->setObjectName(QStringLiteral("confirmName"));
    m_confirmName->setPlaceholderText(tr("Type the workspace name"));
    m_confirmName->setFrame(false);
    danger->addRow(m_confirmName);
    m_delete = new QPushButton(tr("Delete workspace"));
    m_delete->setObjectName(QStringLiteral("deleteWorkspace"));
    Style::setTextColor(m_delete, Style::red());
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 4, 0, 4);
    box->addWidget(m_delete);
    box->addStretch(1);
    danger->addRow(row);

    connect(m_confirmName, &QLineEdit::textChanged, this, &WorkspaceManageView::updateDeleteButton);
    connect(m_delete, &QPushButton::clicked, this, &WorkspaceManageView::askToDelete);
    // Action errors come from the store, not from the finish signal.
    connect(m_store, &ActionStore::actionErrorChanged, this,
            &WorkspaceManageView::updateActionError);
    connect(&m_actions, &SessionActions::workspaceDeleteFinished, this, [this](const QString& slug) {
        // A finish for another workspace's slug leaves this screen's state alone.
        if (m_deleting && slug == m_slug) {
            m_deleting = false;
            updateDeleteButton();
        }
    });
    // Sets the initial state: the error section is hidden unless an error is held, and the button
    // matches the empty name field.
    updateActionError();
    updateDeleteButton();
}

QMessageBox* WorkspaceManageView::confirmation() const {
    return m_confirmation;
}

bool WorkspaceManageView::canDelete() const {
    // Canonically equivalent spellings of the same name count as the same text.
    return !m_deleting && m_confirmName->text().normalized(QString::NormalizationForm_C) ==
                              m_name.normalized(QString::NormalizationForm_C);
}

void WorkspaceManageView::updateDeleteButton() {
    const bool enabled = canDelete();
    // Focus is handed off before setEnabled(false), while the button still holds it.
    if (!enabled) {
        // Disabled with the keyboard on it (the deletion it started runs), the button would
        // pass it to the next control of the window, the sidebar's "New chat": it goes to the
        // name field above instead.
        FocusHandOff::handOff({m_delete}, this);
    }
    m_delete->setEnabled(enabled);
}

void WorkspaceManageView::updateActionError() {
    const std::optional<QString> error = m_store->actionError();
    m_error->setText(error.value_or(QString()));
    m_errorSection->setVisible(error.has_value());
}

void WorkspaceManageView::askToDelete() {
    // While a confirmation box is held, a second click opens no other.
    if (!canDelete() || m_confirmation) {
        return;
    }
    // Shown window-modal and answered through signals: nothing here waits for it.
    QMessageBox* box = DeleteConfirmation::make(tr("Delete this workspace?"), m_name, this);
    // Only the delete button is connected, so cancelling just closes the box.
    QPushButton* confirm = DeleteConfirmation::deleteButton(box);
    connect(confirm, &QPushButton::clicked, this, &WorkspaceManageView::startDelete);
    m_confirmation = box;
    box->open();
}

void WorkspaceManageView::startDelete() {
    // Repeated confirmations while a deletion runs start nothing more.
    if (m_deleting) {
        return;
    }
    m_deleting = true;
    // The button is disabled before the request starts, so it cannot be clicked again.
    updateDeleteButton();
    m_actions.startDeleteWorkspace(m_slug);
}

} // namespace quelm
