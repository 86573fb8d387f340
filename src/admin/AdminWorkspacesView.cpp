/*
 * Shows the workspace list and opens a workspace's detail when a row is chosen. The container's
 * state follows the store's list, loading flag and load error. openRow builds an
 * AdminWorkspaceDetailView from the row's slug and displayed name and pushes it onto the enclosing
 * NavigationStack.
 */
#include "admin/AdminWorkspacesView.h"

#include "admin/AdminWorkspaceDetailView.h"
#include "admin/AdminWorkspacesModel.h"
#include "stores/admin/AdminStore.h"
#include "ui/NavigationStack.h"
#include "ui/RowListView.h"

namespace quelm {

AdminWorkspacesView::AdminWorkspacesView(AdminStore* store, QWidget* parent)
    : AdminScreen(store, tr("Workspaces"), parent)
    , m_model(new AdminWorkspacesModel(store, this)) {
    setObjectName(QStringLiteral("adminWorkspaces"));
    setUpContainer([this](QWidget* parent) {
        auto* list = new RowListView(true, parent);
        list->setObjectName(QStringLiteral("adminWorkspacesList"));
        list->setModel(m_model);
        connect(list, &RowListView::rowChosen, this,
                [this](const QModelIndex& index) { openRow(index.row()); });
        return list;
    });
    connect(store, &AdminStore::workspacesChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::isLoadingChanged, this, &AdminScreen::updateContainer);
    connect(store, &Store::loadErrorChanged, this, &AdminScreen::updateContainer);
}

void AdminWorkspacesView::openRow(int row) {
    // An invalid row, or the absence of a NavigationStack, turns the choice into a no-op.
    const QModelIndex index = m_model->index(row);
    NavigationStack* stack = NavigationStack::of(this);
    if (!index.isValid() || !stack) {
        return;
    }
    // The row's displayed name becomes the detail screen's title, so the title is known before the
    // detail loads.
    stack->push(new AdminWorkspaceDetailView(store(), index.data(AdminWorkspacesModel::SlugRole).toString(),
                                             index.data(Qt::DisplayRole).toString()));
}

AsyncContentView::State AdminWorkspacesView::containerState() const {
    const auto& workspaces = store()->workspaces();
    AsyncContentView::State s;
    // The spinner shows only while no list is held; a held list also hides any load error.
    s.isLoading = store()->isLoading() && !workspaces;
    s.error = workspaces ? std::nullopt : store()->loadError();
    s.isEmpty = !workspaces || workspaces->isEmpty();
    s.emptyText = tr("No workspaces");
    s.emptySymbol = QStringLiteral("building.2");
    AdminStore* admin = store();
    s.retry = [admin] { return admin->loadWorkspaces(); };
    return s;
}

QCoro::Task<void> AdminWorkspacesView::load(CancelToken cancel) {
    return store()->loadWorkspaces(std::move(cancel));
}

} // namespace quelm
