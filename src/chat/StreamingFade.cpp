#include "chat/StreamingFade.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace quelm {

StreamingFade::StreamingFade(QWidget* target, QWidget* parent)
    : BackdropOverlay(target, parent) {
    setObjectName(QStringLiteral("streamingFade"));
}

void StreamingFade::paintEvent(QPaintEvent* event) {
    // Only the band that fades is drawn; above it the answer shows as it is.
    const int top = static_cast<int>(height() * 0.86);
    if (top >= height()) {
        return;
    }
    const QRect bandRect(0, top, width(), height() - top);
    // Of the band, only what is repainted: text changing under it repaints a line or two of a
    // band that grows with the answer.
    const QRect exposed = bandRect.intersected(event->rect());
    if (exposed.isEmpty()) {
        return;
    }
    // Text at a quarter of its opacity is the screen's background at three quarters over it.
    const qreal dpr = devicePixelRatioF();
    QImage veil(exposed.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    veil.setDevicePixelRatio(dpr);
    {
        QPainter vp(&veil);
        paintBackdrop(vp, exposed);
        // The gradient spans the whole band, whatever part of it is drawn.
        QLinearGradient alpha(0, top - exposed.top(), 0, height() - exposed.top());
        alpha.setColorAt(0, QColor(0, 0, 0, 0));
        alpha.setColorAt(1, QColor(0, 0, 0, 191));
        vp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        vp.fillRect(QRect(QPoint(0, 0), exposed.size()), alpha);
    }
    QPainter p(this);
    p.drawImage(exposed.topLeft(), veil);
}

} // namespace quelm
