#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace quelm {

// Tab and Shift+Tab among a scrolled list's rows in reading order, top to bottom, building and
// scrolling to the rows out of view on the way: rows are built in any order, so their controls'
// places in the window's chain say nothing of it. Tab from outside enters at the list's edge,
// and Tab past its first or last control goes on to what stands before or after the list. While
// active it filters the application's events, to see the keyboard come in by Tab.
class ListTabOrder : public QObject {
    Q_OBJECT
public:
    // What the list says of its rows.
    struct Rows {
        std::function<int()> count;
        // The row whose widget holds `widget`; -1 when none does.
        std::function<int(const QWidget*)> rowOf;
        // The row's widget; null while it is not built.
        std::function<QWidget*(int index)> widget;
        // Whether the list may scroll to a row now: not in the middle of laying its rows out
        // (a focused row it lets go hands the keyboard on through here), nor while hidden.
        std::function<bool()> canScroll;
        // Scrolls until the row's edge comes into view, where the list's layout builds it.
        std::function<void(int index)> scrollTo;
        // Tab (next) or Shift+Tab as the list's base class moves it, along the window's chain.
        std::function<bool(bool next)> passOn;
    };

    ListTabOrder(QAbstractScrollArea* list, Rows rows);

    // Inactive (the list hidden), it filters nothing.
    void setActive(bool active);
    // The list's focusNextPrevChild: Tab or Shift+Tab from the keyboard's place in or on the
    // list.
    bool moveFocus(bool next);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInList(const QWidget* widget) const;
    // The controls of a built row that Tab stops on, in reading order (with `also` among them,
    // in its place, when it is given and is none of them).
    static QList<QWidget*> tabStops(QWidget* row, QWidget* also = nullptr);
    // The row's widget, built and scrolled to if it was not.
    QWidget* bringRow(int index);
    // Gives the keyboard to the first (next) or last control of the rows from `from` on in that
    // direction; false when none of them has one.
    bool focusRowsFrom(int from, bool next);
    // The control Tab (next) or Shift+Tab goes to from `from` in the window's chain, the rows'
    // controls passed over; the list itself when the walk comes to it; null when none.
    QWidget* chainNeighbour(QWidget* from, bool next) const;
    // Tab past the last row's last control, or Shift+Tab before the first one: on to what comes
    // after or before the list.
    bool leave(bool next);
    // Tab or Shift+Tab from outside reached the list or one of its controls.
    void enterByTab(QWidget* reached, bool next);

    QAbstractScrollArea* m_list;
    Rows m_rows;
    // Where the keyboard was last taken from, and a control of the list that Tab or Shift+Tab
    // brought it to from outside: its place in the window's chain says nothing of the reading
    // order (rows are built in any order), so the keyboard moves on to the first or last row.
    QPointer<QWidget> m_focusLeft;
    QPointer<QWidget> m_enteredByTab;
    bool m_enteredBackwards = false;
    bool m_tabKeyDown = false;
};

} // namespace quelm
