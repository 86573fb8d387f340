#pragma once

#include <QLayout>
#include <QWidget>

namespace quelm {

// Takes a replaced page out of sight at once and frees it on the next turn of the event
// loop: the change that replaced it may come from a slot running inside that very page.
inline void discardWidget(QWidget* widget) {
    if (!widget) {
        return;
    }
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout()) {
        parent->layout()->removeWidget(widget);
    }
    widget->hide();
    widget->deleteLater();
}

} // namespace quelm
