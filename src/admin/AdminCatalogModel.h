#pragma once

#include "stores/admin/CatalogEntry.h"
#include "ui/SnapshotListModel.h"

namespace quelm {

class AdminStore;

// The store's bundle catalogue as deletable rows: the name over "v" + version and the tagline.
// A row looks the same while its deletion is in flight: it goes when the catalogue fetched
// after the deletion arrives (the store refuses a second deletion of it meanwhile).
class AdminCatalogModel : public SnapshotListModel<CatalogEntry> {
    Q_OBJECT
public:
    explicit AdminCatalogModel(AdminStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace quelm
