/*
 * Mirrors the store's user list as rows for ListRowDelegate. The model is refilled whenever
 * usersChanged fires, and data() answers the delegate's roles from the user behind an index.
 */
#include "admin/AdminUsersModel.h"

#include "admin/AdminFormat.h"
#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminUsersModel::AdminUsersModel(AdminStore* store, QObject* parent)
    : SnapshotListModel(parent) {
    connect(store, &AdminStore::usersChanged, this,
            [this, store] { resetRows(store->users().value_or(QList<AdminUser>())); });
    // The initial fill; with no list loaded yet, the model has zero rows.
    resetRows(store->users().value_or(QList<AdminUser>()));
}

QVariant AdminUsersModel::data(const QModelIndex& index, int role) const {
    const AdminUser* row = rowAt(index);
    if (!row) {
        return {};
    }
    const AdminUser& user = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return user.displayName.value_or(user.email);
    case ListRowDelegate::KindRole:
        return int(ListRowDelegate::TwoLine);
    case ListRowDelegate::CaptionRole:
        return user.email;
    case ListRowDelegate::CaptionDetailRole:
        // Shown after the e-mail caption: 3 workspaces reads "· 3 workspaces".
        return tr("· %1 workspaces").arg(formatCount(user.workspaceCount));
    case ListRowDelegate::KeyRole:
        return user.id;
    default:
        return {};
    }
}

} // namespace quelm
