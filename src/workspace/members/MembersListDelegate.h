#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Draws the rows of MembersListModel and turns presses on a row's controls into requests:
// a member's role picker and remove button, an invitation's "Revoke". The controls are
// painted, not widgets, so a workspace of thousands costs one view.
class MembersListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a row's controls sit, for a row drawn in `row`.
    static QRect removeRect(const QRect& row);
    static QRect rolePickerRect(const QRect& row);
    static QRect revokeRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Installed on the list: the keyboard's row takes Space (its first control) and Delete.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The role picker of a member was pressed; `anchor` is the picker's rectangle in the view.
    void rolePickerRequested(const QString& userId, const QString& role, const QRect& anchor);
    void removeRequested(const QString& userId);
    void revokeRequested(const QString& inviteId);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    bool keyPress(const class QKeyEvent* key, const QRect& row, const QModelIndex& index);
    bool hasControls(const QModelIndex& index) const;
};

} // namespace quelm
