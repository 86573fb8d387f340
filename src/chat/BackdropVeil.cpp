/*
 * Draws the screen's backdrop at m_opacity over the target row and mirrors the row's shown or
 * hidden state.
 */
#include "chat/BackdropVeil.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace quelm {

BackdropVeil::BackdropVeil(QWidget* target, RowScreen* screen, QWidget* parent)
    : BackdropOverlay(target, screen, parent) {
    setObjectName(QStringLiteral("backdropVeil"));
}

void BackdropVeil::setOpacity(qreal opacity) {
    if (!qFuzzyCompare(m_opacity, opacity)) {
        m_opacity = opacity;
        update();
    }
}

bool BackdropVeil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        setVisible(target()->isVisible());
    }
    return BackdropOverlay::eventFilter(watched, event);
}

void BackdropVeil::paintEvent(QPaintEvent* event) {
    // At zero opacity nothing is painted, so the row shows through in full.
    if (m_opacity <= 0) {
        return;
    }
    QPainter p(this);
    p.setOpacity(m_opacity);
    const QRect area = event->rect();
    // paintBackdrop expects the area's top left at the origin. The event's region limits the
    // drawing to what was exposed.
    p.translate(area.topLeft());
    paintBackdrop(p, area, event->region());
}

} // namespace quelm
