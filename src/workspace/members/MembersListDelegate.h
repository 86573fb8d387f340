#pragma once

#include <QStyledItemDelegate>

namespace quelm {

// Draws the rows of MembersListModel and turns presses on a row's controls into requests:
// a member's role picker and remove button, an invitation's "Revoke". The controls are
// painted, not widgets, so a workspace of thousands costs one view; the keyboard's row alone
// gets buttons of its own over them (see createEditor).
class MembersListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a row's controls sit, for a row drawn in `row`.
    static QRect removeRect(const QRect& row);
    static QRect rolePickerRect(const QRect& row);
    static QRect revokeRect(const QRect& row);
    // Whether a row is a member's with a role picker and a remove button: all but the owner's.
    static bool hasControls(const QModelIndex& index);
    // Whether a row gets buttons when it is the list's current row: an invitation, or a member
    // with controls.
    static bool hasButtons(const QModelIndex& index);
    // Lays the buttons of a row ("rolePickerButton", "removeMemberButton", "revokeInviteButton",
    // children of `controls`) over the controls drawn for the row in `row`.
    static void placeControls(QWidget* controls, const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The keyboard's row: its controls as real buttons, opened by the view as the row's
    // persistent editor. They send the same requests as the painted controls, are named after
    // the row's person, and follow the row as the list scrolls and lays out.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The role picker of a member was pressed; `anchor` is the picker's rectangle in the view.
    void rolePickerRequested(const QString& userId, const QString& role, const QRect& anchor);
    void removeRequested(const QString& userId);
    void revokeRequested(const QString& inviteId);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace quelm
