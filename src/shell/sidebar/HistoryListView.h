#pragma once

#include <QListView>

namespace quelm {

class HistoryModel;

// The history list: rows of one height, hidden scroll bars, hover tracking, and the label of
// the group at the top kept pinned while its rows scroll under it.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    explicit HistoryListView(QWidget* parent = nullptr);

    void setHistoryModel(HistoryModel* model);
    // The label pinned at the top, empty when the group's own header is in view.
    QString pinnedLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HistoryModel* m_model = nullptr;
};

} // namespace quelm
