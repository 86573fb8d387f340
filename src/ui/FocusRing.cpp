/*
 * Paints between save and restore, so the caller's pen, brush, opacity and hints are back
 * afterwards.
 */
#include "ui/FocusRing.h"

#include "ui/Style.h"

#include <QPainter>

namespace quelm {

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Style::accentColor(), 1.5));
    // Inset by half the 1.5 px pen, so the stroke's outer edge lies on rect.
    painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    painter.restore();
}

} // namespace quelm
