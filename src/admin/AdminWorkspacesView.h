#pragma once

#include "admin/AdminScreen.h"

namespace quelm {

class AdminWorkspacesModel;

// Every workspace of the service; choosing one opens its members and usage.
class AdminWorkspacesView : public AdminScreen {
    Q_OBJECT
public:
    explicit AdminWorkspacesView(AdminStore* store, QWidget* parent = nullptr);

    AdminWorkspacesModel* model() const { return m_model; }
    // Pushes the detail screen of the workspace in that row.
    void openRow(int row);

protected:
    AsyncContentView::State containerState() const override;
    QCoro::Task<void> load(CancelToken cancel) override;

private:
    AdminWorkspacesModel* m_model;
};

} // namespace quelm
