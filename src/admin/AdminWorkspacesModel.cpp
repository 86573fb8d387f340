#include "admin/AdminWorkspacesModel.h"

#include "admin/AdminFormat.h"
#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminWorkspacesModel::AdminWorkspacesModel(AdminStore* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    connect(store, &AdminStore::workspacesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int AdminWorkspacesModel::rowCount(const QModelIndex& parent) const {
    const auto& workspaces = m_store->workspaces();
    return parent.isValid() || !workspaces ? 0 : int(workspaces->size());
}

QVariant AdminWorkspacesModel::data(const QModelIndex& index, int role) const {
    const auto& workspaces = m_store->workspaces();
    if (!index.isValid() || !workspaces || index.row() >= workspaces->size()) {
        return {};
    }
    const AdminWorkspace& workspace = workspaces->at(index.row());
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
        return workspace.id;
    case SlugRole:
        return workspace.slug;
    default:
        return {};
    }
}

} // namespace quelm
