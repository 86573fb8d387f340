#include "admin/AdminCatalogModel.h"

#include "stores/admin/AdminStore.h"
#include "ui/ListRowDelegate.h"

namespace quelm {

AdminCatalogModel::AdminCatalogModel(AdminStore* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    connect(store, &AdminStore::catalogChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int AdminCatalogModel::rowCount(const QModelIndex& parent) const {
    const auto& catalog = m_store->catalog();
    return parent.isValid() || !catalog ? 0 : int(catalog->size());
}

QVariant AdminCatalogModel::data(const QModelIndex& index, int role) const {
    const auto& catalog = m_store->catalog();
    if (!index.isValid() || !catalog || index.row() >= catalog->size()) {
        return {};
    }
    const CatalogEntry& entry = catalog->at(index.row());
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
