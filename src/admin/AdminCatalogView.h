#pragma once

#include "admin/AdminScreen.h"

class QLabel;

namespace quelm {

class AdminCatalogModel;

// The service's bundle catalogue; each entry can be deleted at once, without a question, with
// its own "Delete" button (from the keyboard, Tab from the row to it).
class AdminCatalogView : public AdminScreen {
    Q_OBJECT
public:
    explicit AdminCatalogView(AdminStore* store, QWidget* parent = nullptr);

    AdminCatalogModel* model() const { return m_model; }
    // Deletes the entry in that row, unless its deletion already runs.
    void deleteRow(int row);

protected:
    AsyncContentView::State containerState() const override;
    QCoro::Task<void> load(CancelToken cancel) override;

private:
    QWidget* buildContent(QWidget* parent);
    void updateActionError();

    AdminCatalogModel* m_model;
    QPointer<QWidget> m_actionErrorRow;
    QPointer<QLabel> m_actionErrorText;
};

} // namespace quelm
