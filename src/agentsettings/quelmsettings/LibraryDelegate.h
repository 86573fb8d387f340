#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Draws a library row: the name, two lines of description, a delete button and the switch.
// The switch shows the stored flag only; a click asks for the other one and changes nothing
// itself. While the item's request runs both controls are drawn disabled and take no clicks.
// The row the keyboard is on (the view's current one, while it has the focus) is ringed.
class LibraryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect switchRect(const QRect& row);
    static QRect deleteRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void toggleRequested(const QString& id, bool enabled);
    void deleteRequested(const QString& id);
};

} // namespace quelm
