#pragma once

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace quelm {

// The inline rename field: Return and Escape are its only ways out; losing focus keeps it.
class RenameField : public QLineEdit {
    Q_OBJECT
public:
    explicit RenameField(QWidget* parent = nullptr);

signals:
    void cancelled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Draws the history's rows (group headers, conversations with their highlighted matches and
// "More actions" button, the message of an empty history) at one height, so the view lays
// out any number of rows without measuring them. Clicks come out as signals.
class HistoryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HistoryDelegate(QObject* parent = nullptr);

    static constexpr int kRowHeight = 32;
    // A header's label takes the bottom of its row; the space above separates the groups.
    static constexpr int kHeaderLabelHeight = kRowHeight - 8;

    // Where the "More actions" button sits in a conversation row.
    static QRect moreActionsRect(const QRect& rowRect);
    // Where a header row's label is drawn.
    static QRect headerLabelRect(const QRect& rowRect);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Paints a group header's label into rect; the view's pinned header uses it too.
    static void paintHeader(QPainter* painter, const QRect& rect, const QString& label);

signals:
    void conversationClicked(const QModelIndex& index);
    void moreActionsClicked(const QModelIndex& index, const QPoint& globalPos);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace quelm
