#pragma once

#include <QRectF>

class QPainter;

namespace quelm {

// The ring a control that draws itself shows while it has the keyboard: the accent colour,
// 1.5 px, just inside the rectangle, with rounded corners.
class FocusRing {
public:
    static void paint(QPainter& painter, const QRectF& rect, qreal radius = 5);
};

} // namespace quelm
