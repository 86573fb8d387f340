#pragma once

#include "stores/agentsettings/MarketplaceItem.h"
#include "ui/SnapshotListModel.h"

namespace quelm {

class MarketplaceStore;

// The store's bundles as list rows, in the service's order, with whether each is busy.
class MarketplaceModel : public SnapshotListModel<MarketplaceItem> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TaglineRole,
        WhatItDoesRole,
        VersionRole,
        AgentCountRole,
        SkillCountRole,
        InstalledRole,
        BusyRole
    };

    explicit MarketplaceModel(MarketplaceStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    MarketplaceStore* m_store;
};

} // namespace quelm
