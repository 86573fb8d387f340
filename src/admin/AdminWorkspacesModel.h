#pragma once

#include <QAbstractListModel>

namespace quelm {

class AdminStore;

// The store's workspace list as rows: the name over the slug and the number of members.
// Reads the store's list in place; holds no copy.
class AdminWorkspacesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SlugRole = Qt::UserRole + 300 };

    explicit AdminWorkspacesModel(AdminStore* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    AdminStore* m_store;
};

} // namespace quelm
