/*
 * Shows every user inside the shared container, with an AdminUsersModel as the list's model. The
 * container's state is recomputed from containerState() on each change of the user list, the
 * loading flag or the load error.
 */
#include "admin/AdminUsersView.h"

#include "admin/AdminUsersModel.h"
#include "stores/admin/AdminStore.h"
#include "ui/RowListView.h"

namespace quelm {

AdminUsersView::AdminUsersView(AdminStore* store, QWidget* parent)
    : AdminScreen(store, tr("Users"), parent)
    , m_model(new AdminUsersModel(store, this)) {
    setObjectName(QStringLiteral("adminUsers"));
    setUpContainer([this](QWidget* parent) {
        auto* list = new RowListView(true, parent);
        list->setObjectName(QStringLiteral("adminUsersList"));
        list->setModel(m_model);
        return list;
    });
    connect(store, &AdminStore::usersChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::isLoadingChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::loadErrorChanged, this, &AdminScreen::updateContainer);
}

AsyncContentView::State AdminUsersView::containerState() const {
    const auto& users = store()->users();
    AsyncContentView::State s;
    // The spinner shows only while no list is held, so a reload keeps the old list visible. A held
    // list also hides the load error.
    s.isLoading = store()->isLoading() && !users;
    s.error = users ? std::nullopt : store()->loadError();
    s.isEmpty = !users || users->isEmpty();
    s.emptyText = tr("No users");
    s.emptySymbol = QStringLiteral("person.3");
    AdminStore* admin = store();
    // Retry holds only the store pointer, never the screen.
    s.retry = [admin] { return admin->loadUsers(); };
    return s;
}

QCoro::Task<void> AdminUsersView::load(CancelToken cancel) {
    return store()->loadUsers(std::move(cancel));
}

} // namespace quelm
