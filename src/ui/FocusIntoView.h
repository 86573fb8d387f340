#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class QAbstractScrollArea;

namespace quelm {

// Scrolls an area that places its content itself (a QScrollArea does this for Tab on its own)
// so that a control inside it that takes the keyboard shows: Tab onto a control out of view
// leaves its focus ring off screen, and the keyboard looks lost. The scroll is the user's own,
// as a scroll bar's: an area that follows its end stops following when it moves away from it.
// A control already in view, or taller than the view and partly in it (text being selected),
// and a click, which only reaches what is shown, scroll nothing.
class FocusIntoView : public QObject {
    Q_OBJECT
public:
    static constexpr int kMargin = 12;

    // Made by the area, which owns it.
    explicit FocusIntoView(QAbstractScrollArea* area);

private:
    void reveal(QWidget* focused);

    // Taken when made: the keyboard moves on while the area is destroyed, when it is no longer
    // a scroll area to ask for them.
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
};

} // namespace quelm
