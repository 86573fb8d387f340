#pragma once

#include <QAbstractListModel>

namespace quelm {

class AdminStore;

// The store's user list as rows: the display name (else the e-mail address) over the e-mail
// address and the number of workspaces. Reads the store's list in place; holds no copy.
class AdminUsersModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AdminUsersModel(AdminStore* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    AdminStore* m_store;
};

} // namespace quelm
