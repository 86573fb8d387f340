#pragma once

#include <QListView>

namespace quelm {

class ListRowDelegate;

// A list in the inset style, painted by ListRowDelegate. Rows of one height (the long lists)
// let the view lay out only what it shows, whatever the number of rows.
class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(bool uniformRows, QWidget* parent = nullptr);

    ListRowDelegate* rowDelegate() const { return m_delegate; }

signals:
    // A row was clicked or activated from the keyboard (a header never is).
    void rowChosen(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListRowDelegate* m_delegate;
};

} // namespace quelm
