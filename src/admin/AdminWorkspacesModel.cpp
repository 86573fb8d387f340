/*
 * Mirrors the store's workspace list as rows for ListRowDelegate, refilled on each
 * workspacesChanged. Besides the delegate's roles, data() answers SlugRole, so a chosen row can
 * name its workspace to the detail screen.
 */
#include "admin/AdminWorkspacesModel.h"

#include "admin/AdminFormat.h"
#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminWorkspacesModel::AdminWorkspacesModel(AdminStore* store, QObject* parent)
    : SnapshotListModel(parent) {
    connect(store, &AdminStore::workspacesChanged, this,
            [this, store] { resetRows(store->workspaces().value_or(QList<AdminWorkspace>())); });
    // The initial fill; with no list loaded yet, the model has zero rows.
    resetRows(store->workspaces().value_or(QList<AdminWorkspace>()));
}

QVariant AdminWorkspacesModel::data(const QModelIndex& index, int role) const {
    const AdminWorkspace* row = rowAt(index);
    if (!row) {
        return {};
    }
    const AdminWorkspace& workspace = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return workspace.name;
    case ListRowDelegate::KindRole:
        return int(ListRowDelegate::TwoLine);
    case ListRowDelegate::CaptionRole:
        return workspace.slug;
    case ListRowDelegate::CaptionDetailRole:
        return tr("· %1 members").arg(formatCount(workspace.memberCount));
    case ListRowDelegate::KeyRole:
        // KeyRole carries the id, while the detail screen is opened by slug through SlugRole.
        return workspace.id;
    case SlugRole:
        return workspace.slug;
    default:
        return {};
    }
}

} // namespace quelm
