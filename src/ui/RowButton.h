#pragma once

#include <QAbstractButton>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class QAbstractItemView;

namespace quelm {

// The button a list's delegate draws in a row, made a control of its own for the keyboard: it
// lies over the current row's painted button, Tab goes from the list to it and on, Space, Return
// or Enter press it, and a screen reader names it. The row itself then never acts through it, so
// a key meant to move along the rows cannot install, uninstall or delete. The mouse passes
// through to the delegate, which serves every row's painted button.
// The list keeps its current row across a reload of its model (the same place, or the last row
// when the list got shorter), so the keyboard stays where the user left it.
class RowButton : public QAbstractButton {
    Q_OBJECT
public:
    // Where the row draws its button, given the row's rectangle in the viewport; an empty one
    // where the row has none.
    using Place = std::function<QRect(const QRect& row, const QModelIndex& index)>;
    // The button's text in that row (its name for a screen reader).
    using Text = std::function<QString(const QModelIndex& index)>;

    RowButton(QAbstractItemView* view, Place place, Text text);

    // The row the button acts on: the list's current one.
    QModelIndex row() const;

signals:
    // Pressed from the keyboard on that row.
    void rowPressed(const QModelIndex& row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchModel();
    void follow();
    void followLater();

    QPointer<QAbstractItemView> m_view;
    Place m_place;
    Text m_text;
    int m_rowBeforeReset = -1;
    bool m_followPending = false;
};

} // namespace quelm
