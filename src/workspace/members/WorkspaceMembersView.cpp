/*
 * Members screen: an invitation form (address, role, send), the store's action error row, and the
 * list of members and pending invitations. The store's members and invites feed MembersListModel
 * through updateLists. The load state, the load error and the model's background comparison
 * decide, through updateState, whether the content view shows a spinner, an error or the form.
 * Requests from the delegate become store tasks: a role change, a removal or a revocation. The
 * current row is tracked as a persistent index, gets the delegate's buttons as its editor, and has
 * keyboard focus moved back to the list before those buttons are removed or reset away.
 */
#include "workspace/members/WorkspaceMembersView.h"

#include "core/Tasks.h"
#include "ui/ActionErrorRow.h"
#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/NavigationTitle.h"
#include "ui/ScreenLoad.h"
#include "workspace/WorkspaceRoles.h"
#include "workspace/members/MembersListDelegate.h"
#include "workspace/members/MembersListModel.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quelm {

namespace {

// The invitation outlives the screen; it touches the screen only while it exists.
QCoro::Task<void> runInvite(WorkspaceStore* store, QPointer<WorkspaceMembersView> view, QString slug,
                            QString email, QString role,
                            std::function<void(WorkspaceMembersView*, bool)> finish) {
    const bool ok = co_await store->invite(slug, email, role);
    if (view) {
        finish(view, ok);
    }
}

// Blanks around an address are never part of it: spaces of every kind and tabs.
QString trimmedAddress(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c.category() == QChar::Separator_Space || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) {
        ++start;
    }
    while (end > start && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

WorkspaceMembersView::WorkspaceMembersView(WorkspaceStore* store, QString slug, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_slug(std::move(slug)) {
    setObjectName(QStringLiteral("workspaceMembersView"));
    m_model = new MembersListModel(this);
    m_delegate = new MembersListDelegate(this);
    connect(m_delegate, &MembersListDelegate::rolePickerRequested, this,
            &WorkspaceMembersView::showRolePicker);
    connect(m_delegate, &MembersListDelegate::removeRequested, this, &WorkspaceMembersView::removeMember);
    connect(m_delegate, &MembersListDelegate::revokeRequested, this, &WorkspaceMembersView::revokeInvite);
    // Connected before the list is: the keyboard leaves a row's buttons before the list
    // deletes them with their row, instead of falling to whatever comes next in the window.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // With no row holding controls, the index's row() is -1, which never falls inside
                // a removed range.
                if (m_controlsIndex.row() >= first && m_controlsIndex.row() <= last) {
                    keepKeyboardOffControls();
                }
            });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            &WorkspaceMembersView::keepKeyboardOffControls);
    // Any data change renames the controls: only one row ever has them, so the range is not
    // checked.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &WorkspaceMembersView::nameRowControls);
    // When a long list's rows arrive from the worker, the spinner held up for them gives way.
    connect(m_model, &MembersListModel::comparingFinished, this, &WorkspaceMembersView::updateState);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeNavigationTitle(tr("Members"), this));
    // Until the first state arrives the screen shows the spinner, never an empty form.
    m_content = new AsyncContentView(AsyncContentView::State::loading(),
                                     [this](QWidget* parent) { return buildContent(parent); });
    layout->addWidget(m_content, 1);

    // Members and invitations load together, but only the members decide whether anything is held,
    // so a change to the invitations alone touches just the list.
    connect(store, &Store::isLoadingChanged, this, &WorkspaceMembersView::updateState);
    connect(store, &Store::loadErrorChanged, this, &WorkspaceMembersView::updateState);
    connect(store, &WorkspaceStore::membersChanged, this, [this] {
        updateLists();
        updateState();
    });
    connect(store, &WorkspaceStore::invitesChanged, this, &WorkspaceMembersView::updateLists);
    connect(store, &ActionStore::actionErrorChanged, this, &WorkspaceMembersView::updateActionError);
    // Data the store already holds shows at once, without waiting for a change signal.
    updateLists();
    updateState();

    const QString current = m_slug;
    new ScreenLoad(this,
                   [store, current](CancelToken cancel) { return store->loadMembers(current, cancel); });
}

QListView* WorkspaceMembersView::listView() const {
    return m_list;
}

void WorkspaceMembersView::updateState() {
    WorkspaceStore* store = m_store;
    // Here "held" means the members are known; the invitations may still be absent.
    const bool held = store->members(m_slug).has_value();
    // The rows of a long list are made on a worker: the spinner stays until they are in,
    // rather than the list showing empty meanwhile.
    const bool rowsComing = held && m_model->isComparing() && !m_content->contentWidget();
    AsyncContentView::State s;
    // Nothing held and nothing failed yet: the load is about to start.
    s.isLoading = rowsComing || (!held && (store->isLoading() || !store->loadError()));
    // A failed reload with members still held shows no error: the list stays as it was.
    s.error = held ? std::nullopt : store->loadError();
    // An empty list still shows the invitation form, so emptiness is never its own state.
    s.isEmpty = false;
    const QString current = m_slug;
    s.retry = [store, current] { return store->loadMembers(current); };
    m_content->setState(std::move(s));
}

void WorkspaceMembersView::updateLists() {
    WorkspaceStore* store = m_store;
    // Without members the model gets an empty list and shows only the "Members" header. The
    // optional invitations pass through unchanged, so their header appears only when there are
    // some.
    m_model->setContent(store->members(m_slug).value_or(QList<WorkspaceMember>()), store->invites(m_slug));
}

void WorkspaceMembersView::updateActionError() {
    // The content and this row are built later than the store connections, so an error signal can
    // arrive before the row exists.
    if (!m_error) {
        return;
    }
    const std::optional<QString> error = m_store->actionError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

QWidget* WorkspaceMembersView::buildContent(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 12);
    layout->setSpacing(10);

    auto* invite = new FormSection(tr("Invite a member"), QString(), content);
    // The field starts from the stored text, so text typed before a rebuild of the content
    // survives it.
    m_email = new QLineEdit(m_inviteEmail);
    m_email->setObjectName(QStringLiteral("inviteEmail"));
    m_email->setPlaceholderText(tr("Email"));
    m_email->setFrame(false);
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_inviteEmail = text;
        updateSendButton();
    });
    // Return sends under the same conditions that enable the button.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (canSendInvite()) {
            sendInvite();
        }
    });
    invite->addRow(m_email);
    m_role = new QComboBox;
    m_role->setObjectName(QStringLiteral("inviteRole"));
    for (const WorkspaceRoles::Choice& c : WorkspaceRoles::choices()) {
        m_role->addItem(c.label, c.value);
    }
    // The role picker is restored from the stored role. The connection is made after this, so
    // setting it here does not write the role back.
    m_role->setCurrentIndex(m_role->findData(m_inviteRole));
    connect(m_role, &QComboBox::currentIndexChanged, this,
            [this] { m_inviteRole = m_role->currentData().toString(); });
    invite->addLabeledRow(tr("Role"), m_role);
    m_send = new QPushButton(tr("Send invite"));
    m_send->setObjectName(QStringLiteral("sendInvite"));
    connect(m_send, &QPushButton::clicked, this, &WorkspaceMembersView::sendInvite);
    auto* sendRow = new QWidget;
    auto* sendBox = new QHBoxLayout(sendRow);
    sendBox->setContentsMargins(0, 4, 0, 4);
    sendBox->addWidget(m_send);
    sendBox->addStretch(1);
    invite->addRow(sendRow);
    layout->addWidget(invite);

    m_error = new ActionErrorRow(QString(), content);
    layout->addWidget(m_error);
    // Shows any action error the store already held before this row existed.
    updateActionError();

    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("membersList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Mouse tracking lets the list follow the pointer without a pressed button, which the
    // delegate's hover tint relies on.
    m_list->setMouseTracking(true);
    // A workspace of a hundred thousand people is measured a batch of rows per turn, so the
    // window keeps answering while the list fills.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(1000);
    // This is connected after setModel, which gives the list a new selection model; one taken
    // before would be the wrong one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &WorkspaceMembersView::showRowControls);
    // Rows are never selected, but the current row still moves with clicks and keys, and that is
    // what brings up the row's buttons.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_list, 1);
    updateSendButton();
    return content;
}

bool WorkspaceMembersView::canSendInvite() const {
    // While an invitation is out, or the address is blank once trimmed, nothing is sent.
    return !m_inviting && !trimmedAddress(m_inviteEmail).isEmpty();
}

void WorkspaceMembersView::updateSendButton() {
    // The button exists only once the content is built.
    if (m_send) {
        m_send->setEnabled(canSendInvite());
    }
}

void WorkspaceMembersView::setInviting(bool value) {
    m_inviting = value;
    updateSendButton();
}

void WorkspaceMembersView::sendInvite() {
    if (!canSendInvite()) {
        return;
    }
    // The button is disabled for the invitation's whole run, so a second Return cannot send it
    // twice.
    setInviting(true);
    QPointer<WorkspaceMembersView> view(this);
    WorkspaceStore* store = m_store;
    const QString slug = m_slug;
    // The address, role and slug are copied before the task starts; edits made in the meantime do
    // not change what is sent.
    const QString email = trimmedAddress(m_inviteEmail);
    const QString role = m_inviteRole;
    startTask(store, [store, view, slug, email, role] {
        return runInvite(store, view, slug, email, role, [](WorkspaceMembersView* v, bool ok) {
            // Busy ends whether the invitation succeeded or not. Only on success is the address
            // cleared; on failure it stays for another try.
            v->setInviting(false);
            if (ok) {
                v->m_inviteEmail.clear();
                if (v->m_email) {
                    v->m_email->clear();
                }
            }
        });
    });
}

QWidget* WorkspaceMembersView::rowControls() const {
    // Returns null before the list exists, when no row has controls, or when the list holds no
    // widget for that index.
    return m_list && m_controlsIndex.isValid() ? m_list->indexWidget(m_controlsIndex) : nullptr;
}

void WorkspaceMembersView::keepKeyboardOffControls() {
    QWidget* controls = rowControls();
    // Focus moves only when it is inside the row's buttons; focus elsewhere in the window stays
    // where it is.
    if (controls && controls->isAncestorOf(QApplication::focusWidget())) {
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void WorkspaceMembersView::showRowControls(const QModelIndex& current) {
    // The keyboard's row gets real buttons over its painted controls: Tab reaches them, a
    // screen reader names them, and they show the focus ring. Keys on the row itself press
    // nothing, so no removal happens from a key the screen does not show.
    keepKeyboardOffControls();
    // The previous row's editor is closed before the new one opens, so at most one row has buttons
    // at a time.
    if (m_controlsIndex.isValid()) {
        m_list->closePersistentEditor(m_controlsIndex);
    }
    m_controlsIndex = QPersistentModelIndex();
    if (!MembersListDelegate::hasButtons(current)) {
        return;
    }
    m_controlsIndex = QPersistentModelIndex(current);
    m_list->openPersistentEditor(current);
    // Right after the list in the keyboard's order, in the order they are drawn.
    QWidget* previous = m_list;
    if (QWidget* controls = rowControls()) {
        // An invitation's widget has only the revoke button; absent names are skipped, so the tab
        // chain stays unbroken.
        for (const char* name : {"rolePickerButton", "removeMemberButton", "revokeInviteButton"}) {
            if (auto* button = controls->findChild<QWidget*>(QLatin1String(name))) {
                QWidget::setTabOrder(previous, button);
                previous = button;
            }
        }
    }
}

void WorkspaceMembersView::nameRowControls() {
    if (QWidget* controls = rowControls()) {
        m_delegate->setEditorData(controls, m_controlsIndex);
    }
}

void WorkspaceMembersView::showRolePicker(const QString& userId, const QString& role, const QRect& anchor) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rolePickerMenu"));
    // The menu deletes itself on close, so each request builds a fresh one and none accumulate.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const WorkspaceRoles::Choice& c : WorkspaceRoles::choices()) {
        QAction* action = menu->addAction(c.label);
        action->setCheckable(true);
        // The row's current role shows checked. Choosing it again still sends the change to the
        // store.
        action->setChecked(c.value == role);
        const QString value = c.value;
        connect(action, &QAction::triggered, this, [this, userId, value] { changeRole(userId, value); });
    }
    // The picker's bottom-left corner, mapped from the viewport to the screen, opens the menu just
    // below the picker. Without a list, the menu opens at the cursor.
    const QPoint at = m_list ? m_list->viewport()->mapToGlobal(anchor.bottomLeft()) : QCursor::pos();
    menu->popup(at);
}

void WorkspaceMembersView::changeRole(const QString& userId, const QString& role) {
    WorkspaceStore* store = m_store;
    const QString slug = m_slug;
    // The task captures the store and copies of its arguments, never the view. Any failure reaches
    // the error row through the store's actionErrorChanged signal.
    startTask(store, [store, slug, userId, role] { return store->setMemberRole(slug, userId, role); });
}

void WorkspaceMembersView::removeMember(const QString& userId) {
    WorkspaceStore* store = m_store;
    const QString slug = m_slug;
    // The member goes from the list when the store's members change, not here.
    startTask(store, [store, slug, userId] { return store->removeMember(slug, userId); });
}

void WorkspaceMembersView::revokeInvite(const QString& inviteId) {
    WorkspaceStore* store = m_store;
    const QString slug = m_slug;
    // As with removal, the row updates only through the store's change signals.
    startTask(store, [store, slug, inviteId] { return store->revokeInvite(slug, inviteId); });
}

} // namespace quelm
