#pragma once

#include <QAbstractListModel>

namespace quelm {

class MarketplaceStore;

// The store's bundles as list rows, in the service's order, with whether each is busy.
class MarketplaceModel : public QAbstractListModel {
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    MarketplaceStore* m_store;
};

} // namespace quelm
