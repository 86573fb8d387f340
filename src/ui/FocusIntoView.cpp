#include "ui/FocusIntoView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

namespace quelm {

FocusIntoView::FocusIntoView(QAbstractScrollArea* area)
    : QObject(area)
    , m_viewport(area->viewport())
    , m_bar(area->verticalScrollBar()) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { reveal(now); });
    }
}

void FocusIntoView::reveal(QWidget* focused) {
    QWidget* viewport = m_viewport;
    // A control that has already passed the keyboard on (Tab from outside moved on from it) is
    // not scrolled to.
    if (!focused || !viewport || !m_bar || !viewport->isAncestorOf(focused) || !focused->isVisible() ||
        !focused->hasFocus() ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    const QRect control(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
    const int height = viewport->height();
    const bool tall = control.height() + 2 * kMargin > height;
    const bool inView = control.top() >= 0 && control.bottom() < height;
    if (inView || (tall && control.bottom() >= 0 && control.top() < height)) {
        return;
    }
    // Above the view or too tall for it: its top comes in at the top edge; below it: its bottom
    // at the bottom edge.
    const int delta =
        control.top() < 0 || tall ? control.top() - kMargin : control.bottom() + 1 + kMargin - height;
    // Through the slider, as a drag of it: the area hears a scroll action, not a value set.
    m_bar->setSliderPosition(m_bar->value() + delta);
}

} // namespace quelm
