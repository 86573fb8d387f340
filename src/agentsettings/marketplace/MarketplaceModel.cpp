#include "agentsettings/marketplace/MarketplaceModel.h"

#include "stores/agentsettings/MarketplaceStore.h"

namespace quelm {

MarketplaceModel::MarketplaceModel(MarketplaceStore* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store) {
    connect(store, &MarketplaceStore::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(store, &MarketplaceStore::busyChanged, this, [this] {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1), {BusyRole});
        }
    });
}

int MarketplaceModel::rowCount(const QModelIndex& parent) const {
    const auto items = m_store->items();
    return parent.isValid() || !items ? 0 : int(items->size());
}

QVariant MarketplaceModel::data(const QModelIndex& index, int role) const {
    const auto items = m_store->items();
    if (!index.isValid() || !items || index.row() >= items->size()) {
        return {};
    }
    const MarketplaceItem& item = items->at(index.row());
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
        return m_store->busy().contains(item.id);
    default:
        return {};
    }
}

} // namespace quelm
