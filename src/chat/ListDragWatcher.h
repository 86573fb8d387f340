#pragma once

#include <QObject>
#include <QPointF>

class QWidget;

namespace quelm {

// Sees a drag inside an area (a widget and everything in it) on its way there: the children
// take the mouse themselves, so the area's own events never show it. While active it filters
// the application's events.
class ListDragWatcher : public QObject {
    Q_OBJECT
public:
    // A press inside `area` that moves `threshold` px or more (in any direction) is a drag.
    ListDragWatcher(QWidget* area, int threshold, QObject* parent = nullptr);
    ~ListDragWatcher() override;

    // Inactive, it filters nothing and forgets a press it was following.
    void setActive(bool active);

signals:
    // At every move of a drag.
    void dragged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInArea(QObject* object) const;

    QWidget* m_area;
    int m_threshold;
    bool m_active = false;
    bool m_pressInArea = false;
    QPointF m_pressPos;
};

} // namespace quelm
