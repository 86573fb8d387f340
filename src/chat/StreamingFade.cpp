#include "chat/StreamingFade.h"

#include "chat/RowScreen.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

namespace quelm {

StreamingFade::StreamingFade(QWidget* target, RowScreen* screen, QWidget* parent)
    : BackdropOverlay(target, screen, parent) {
    setObjectName(QStringLiteral("streamingFade"));
    followTarget();
}

QRect StreamingFade::coveredArea(const QRect& targetGeometry) const {
    const int top = static_cast<int>(targetGeometry.height() * 0.86);
    return QRect(targetGeometry.left(), targetGeometry.top() + top, targetGeometry.width(),
                 targetGeometry.height() - top);
}

void StreamingFade::paintEvent(QPaintEvent* event) {
    // Of the band, only what is repainted: text changing under it repaints a line or two of a
    // band that grows with the answer.
    const QRect exposed = rect().intersected(event->rect());
    if (exposed.isEmpty()) {
        return;
    }
    // Text at a quarter of its opacity is the screen's background at three quarters over it.
    // Away from the tint, the backdrop is one colour: a gradient of it, without an image. The
    // image is drawn only for the part of the band over the tint.
    const QRect tinted = screen() ? (screen()->tintRegionOver(this) & exposed).boundingRect() : QRect();
    QPainter p(this);
    for (const QRect& part : QRegion(exposed).subtracted(tinted)) {
        const std::optional<QColor> plain =
            screen() ? screen()->plainBackdropBehind(this, part) : palette().color(QPalette::Window);
        QColor clear = plain.value_or(palette().color(QPalette::Window));
        clear.setAlpha(0);
        QColor veil = clear;
        veil.setAlpha(191);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, veil);
        p.fillRect(part, gradient);
    }
    if (tinted.isEmpty()) {
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = tinted.size() * dpr;
    if (m_veil.width() < pixels.width() || m_veil.height() < pixels.height()) {
        // The band grows a little with every line the answer gains: room for many more.
        const QSize room(pixels.width(), pixels.height() + pixels.height() / 2);
        m_veil = QImage(room.expandedTo(m_veil.size()), QImage::Format_ARGB32_Premultiplied);
    }
    // The top left of the kept image, sharing its memory and line length.
    QImage veil(m_veil.bits(), pixels.width(), pixels.height(), m_veil.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
    veil.setDevicePixelRatio(dpr);
    {
        QPainter vp(&veil);
        // The backdrop is opaque and covers the whole area: nothing of the last repaint is left.
        paintBackdrop(vp, tinted);
        // The gradient spans the whole band, whatever part of it is drawn.
        QLinearGradient alpha(0, -tinted.top(), 0, height() - tinted.top());
        alpha.setColorAt(0, QColor(0, 0, 0, 0));
        alpha.setColorAt(1, QColor(0, 0, 0, 191));
        vp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        vp.fillRect(QRect(QPoint(0, 0), tinted.size()), alpha);
    }
    p.drawImage(tinted.topLeft(), veil);
}

void StreamingFade::hideEvent(QHideEvent* event) {
    BackdropOverlay::hideEvent(event);
    m_veil = QImage();
}

} // namespace quelm
