#pragma once

#include "admin/AdminScreen.h"

namespace quelm {

class FormListModel;
struct AdminWorkspaceDetail;

// One workspace's token usage and cost and its members with their roles, titled with the name
// the list handed over, loaded by its slug.
class AdminWorkspaceDetailView : public AdminScreen {
    Q_OBJECT
public:
    AdminWorkspaceDetailView(AdminStore* store, QString slug, QString name, QWidget* parent = nullptr);

    QString slug() const { return m_slug; }
    FormListModel* model() const { return m_model; }

protected:
    AsyncContentView::State containerState() const override;
    QCoro::Task<void> load(CancelToken cancel) override;
    // The load empties a detail of another workspace and an old error before anything is
    // drawn, so neither shows under this title even for a frame.
    bool startsLoadAtOnce() const override { return true; }

private:
    // The store's detail when it is this workspace's.
    const AdminWorkspaceDetail* detail() const;
    void rebuildRows();

    QString m_slug;
    FormListModel* m_model;
};

} // namespace quelm
