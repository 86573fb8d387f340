#pragma once

#include "admin/AdminScreen.h"

namespace quelm {

class AdminUsersModel;

// Every user account of the service, in the order the service lists them.
class AdminUsersView : public AdminScreen {
    Q_OBJECT
public:
    explicit AdminUsersView(AdminStore* store, QWidget* parent = nullptr);

    AdminUsersModel* model() const { return m_model; }

protected:
    AsyncContentView::State containerState() const override;
    QCoro::Task<void> load(CancelToken cancel) override;

private:
    AdminUsersModel* m_model;
};

} // namespace quelm
