/*
 * Turns the store's bundle catalogue into list rows for ListRowDelegate. The model refills itself
 * from the store each time catalogChanged fires, and data() answers the delegate's roles from the
 * entry behind an index.
 */
#include "admin/AdminCatalogModel.h"

#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminCatalogModel::AdminCatalogModel(AdminStore* store, QObject* parent)
    : SnapshotListModel(parent) {
    connect(store, &AdminStore::catalogChanged, this,
            [this, store] { resetRows(store->catalog().value_or(QList<CatalogEntry>())); });
    // Fills the rows once now, because the connection only covers later changes. A catalogue not
    // yet loaded (an empty optional) gives zero rows.
    resetRows(store->catalog().value_or(QList<CatalogEntry>()));
}

QVariant AdminCatalogModel::data(const QModelIndex& index, int role) const {
    const CatalogEntry* row = rowAt(index);
    if (!row) {
        return {};
    }
    const CatalogEntry& entry = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.name;
    case ListRowDelegate::KindRole:
        return int(ListRowDelegate::TwoLine);
    case ListRowDelegate::CaptionRole:
        // One pass over both placeholders, so a "%1" inside the version stays text.
        return tr("v%1 · %2").arg(entry.version, entry.tagline);
    case ListRowDelegate::KeyRole:
        return entry.id;
    case ListRowDelegate::DeletableRole:
        return true;
    default:
        return {};
    }
}

} // namespace quelm
