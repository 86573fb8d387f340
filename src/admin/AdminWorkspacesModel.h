#pragma once

#include "stores/admin/AdminWorkspace.h"
#include "ui/SnapshotListModel.h"

namespace quelm {

class AdminStore;

// The store's workspace list as rows: the name over the slug and the number of members.
class AdminWorkspacesModel : public SnapshotListModel<AdminWorkspace> {
    Q_OBJECT
public:
    enum Role { SlugRole = Qt::UserRole + 300 };

    explicit AdminWorkspacesModel(AdminStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

} // namespace quelm
