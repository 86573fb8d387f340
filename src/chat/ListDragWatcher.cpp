/*
 * Watches for a drag within an area by filtering all application events while active. A press on
 * the area or a descendant records its global position. Each later move with a button held that
 * lies at least the threshold away emits dragged. A release or a buttonless move ends the press.
 */
#include "chat/ListDragWatcher.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace quelm {

ListDragWatcher::ListDragWatcher(QWidget* area, int threshold, QObject* parent)
    : QObject(parent)
    , m_area(area)
    , m_threshold(threshold) {}

ListDragWatcher::~ListDragWatcher() {
    // Takes the filter off the application on the way out.
    setActive(false);
}

void ListDragWatcher::setActive(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (active) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        m_pressInArea = false;
    }
}

bool ListDragWatcher::isInArea(QObject* object) const {
    if (!object || !object->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(object);
    return widget == m_area || m_area->isAncestorOf(widget);
}

bool ListDragWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isInArea(watched)) {
            m_pressInArea = true;
            // Global coordinates, because the press and the later moves can reach different child
            // widgets.
            m_pressPos = static_cast<QMouseEvent*>(event)->globalPosition();
        }
        break;
    case QEvent::MouseMove:
        if (m_pressInArea && isInArea(watched)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // No button held means the release was missed, so the press is forgotten.
            if (mouse->buttons() == Qt::NoButton) {
                m_pressInArea = false;
                break;
            }
            const QPointF d = mouse->globalPosition() - m_pressPos;
            // With a threshold of 10, a move of (6, 8) is exactly 10 away and counts.
            if (std::hypot(d.x(), d.y()) >= m_threshold) {
                emit dragged();
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (isInArea(watched)) {
            m_pressInArea = false;
        }
        break;
    default:
        break;
    }
    // Events are only watched, never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace quelm
