#pragma once

#include "admin/AdminScreen.h"

namespace quelm {

class FormListModel;
class ProfileStore;

// The console's start screen: service-wide totals, the last seven days, links to the users,
// workspaces and catalogue screens, and the newest users and workspaces.
class AdminOverviewView : public AdminScreen {
    Q_OBJECT
public:
    explicit AdminOverviewView(AdminStore* store, QWidget* parent = nullptr);

    // Whether the console is offered to the signed-in user: once the service has confirmed that
    // they administer it (its overview answered 200).
    static bool isOffered(const ProfileStore& profile);

    FormListModel* model() const { return m_model; }

protected:
    AsyncContentView::State containerState() const override;
    QCoro::Task<void> load(CancelToken cancel) override;

private:
    void rebuildRows();
    void open(const QString& key);

    FormListModel* m_model;
};

} // namespace quelm
