/*
 * Presents the marketplace store's bundles as list rows. Each role is answered from the row copied
 * at the last reset, except the busy flag, which is read live from the store's busy ids. A change
 * of items replaces all rows. A change of busy ids only signals the busy role across every row, so
 * the delegate's spinner and blocked button follow without a reset.
 */
#include "agentsettings/marketplace/MarketplaceModel.h"

#include "stores/agentsettings/MarketplaceStore.h"

namespace quelm {

MarketplaceModel::MarketplaceModel(MarketplaceStore* store, QObject* parent)
    : SnapshotListModel(parent)
    , m_store(store) {
    connect(store, &MarketplaceStore::itemsChanged, this,
            [this, store] { resetRows(store->items().value_or(QList<MarketplaceItem>())); });
    resetRows(store->items().value_or(QList<MarketplaceItem>()));
    // Busy ids are not held in the rows, so no reset is needed. An empty list has no range to
    // signal.
    connect(store, &MarketplaceStore::busyChanged, this, [this] {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1), {BusyRole});
        }
    });
}

QVariant MarketplaceModel::data(const QModelIndex& index, int role) const {
    const MarketplaceItem* row = rowAt(index);
    if (!row) {
        return {};
    }
    const MarketplaceItem& item = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    case IdRole:
        return item.id;
    case TaglineRole:
        return item.tagline;
    case WhatItDoesRole:
        return item.whatItDoes;
    case VersionRole:
        return item.version;
    case AgentCountRole:
        return qlonglong(item.agentCount());
    case SkillCountRole:
        return qlonglong(item.skillCount());
    case InstalledRole:
        return item.isInstalled();
    case BusyRole:
        // Looked up by bundle id at each call, so it stays current between resets.
        return m_store->busy().contains(item.id);
    default:
        return {};
    }
}

} // namespace quelm
