#pragma once

#include <QAbstractListModel>

namespace quelm {

class AdminStore;

// The store's bundle catalogue as deletable rows: the name over "v" + version and the tagline.
// A row looks the same while its deletion is in flight: it goes when the catalogue fetched
// after the deletion arrives (the store refuses a second deletion of it meanwhile). Reads the
// store in place; holds no copy.
class AdminCatalogModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AdminCatalogModel(AdminStore* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    AdminStore* m_store;
};

} // namespace quelm
