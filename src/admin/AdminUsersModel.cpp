#include "admin/AdminUsersModel.h"

#include "admin/AdminFormat.h"
#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminUsersModel::AdminUsersModel(AdminStore* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    connect(store, &AdminStore::usersChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int AdminUsersModel::rowCount(const QModelIndex& parent) const {
    const auto& users = m_store->users();
    return parent.isValid() || !users ? 0 : int(users->size());
}

QVariant AdminUsersModel::data(const QModelIndex& index, int role) const {
    const auto& users = m_store->users();
    if (!index.isValid() || !users || index.row() >= users->size()) {
        return {};
    }
    const AdminUser& user = users->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return user.displayName.value_or(user.email);
    case ListRowDelegate::KindRole:
        return int(ListRowDelegate::TwoLine);
    case ListRowDelegate::CaptionRole:
        return user.email;
    case ListRowDelegate::CaptionDetailRole:
        return tr("· %1 workspaces").arg(formatCount(user.workspaceCount));
    case ListRowDelegate::KeyRole:
        return user.id;
    default:
        return {};
    }
}

} // namespace quelm
