#pragma once

#include "stores/admin/AdminUser.h"
#include "ui/SnapshotListModel.h"

namespace quelm {

class AdminStore;

// The store's user list as rows: the display name (else the e-mail address) over the e-mail
// address and the number of workspaces.
class AdminUsersModel : public SnapshotListModel<AdminUser> {
    Q_OBJECT
public:
    explicit AdminUsersModel(AdminStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace quelm
