#include "ui/ChoicePicker.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace quelm {

void ChoicePicker::wheelEvent(QWheelEvent* event) {
    // Left to the parent: the form scrolls on, the value stays.
    event->ignore();
}

void ChoicePicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The list opens on the current item; the keys then move in it, and Return chooses.
        showPopup();
        event->accept();
        return;
    case Qt::Key_Space:
        break;
    default:
        // Typed text would pick the first item it matches.
        if (!event->text().isEmpty()) {
            event->ignore();
            return;
        }
        break;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace quelm
