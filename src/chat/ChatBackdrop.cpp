#include "chat/ChatBackdrop.h"

#include "ui/Style.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace quelm {

namespace {

constexpr int kTintRadius = 520;

// One rectangle at a time: under a clip of several rectangles (the tint's staircase) Qt fills
// and blends span by span, handing long runs to other threads and waiting for them; under one
// rectangle it fills and copies whole rows.
template <typename Paint> void paintByRectangle(QPainter& painter, const QRegion& region, Paint paint) {
    for (const QRect& part : region) {
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        paint(part);
        painter.restore();
    }
}

} // namespace

void ChatBackdrop::paint(QPainter& painter, const QRect& area, const QRegion& exposed, int width,
                         const QColor& window) {
    painter.save();
    painter.translate(-area.topLeft());
    const QRect tint(width - kTintRadius, 0, kTintRadius, kTintRadius);
    const QRect shown = tint.intersected(area);
    const QRegion asked = exposed.isEmpty() ? QRegion(area) : exposed.intersected(area);
    paintByRectangle(painter, asked.subtracted(shown),
                     [&](const QRect& part) { painter.fillRect(part, window); });
    if (!shown.isEmpty()) {
        const QImage& corner = tintImage(painter.device()->devicePixelRatioF(), window);
        paintByRectangle(painter, asked.intersected(shown),
                         [&](const QRect&) { painter.drawImage(tint.topLeft(), corner); });
    }
    painter.restore();
}

const QImage& ChatBackdrop::tintImage(qreal dpr, const QColor& window) {
    const QColor accent = Style::accentColor();
    if (!m_tint.isNull() && m_tint.devicePixelRatio() == dpr && m_window == window && m_accent == accent) {
        return m_tint;
    }
    const int side = qCeil(kTintRadius * dpr);
    QImage image(side, side, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(window);
    // 8 % of the accent colour up to 60 px from the corner, nothing from 520 px.
    QColor inner = accent;
    inner.setAlphaF(0.08);
    QColor outer = inner;
    outer.setAlpha(0);
    QRadialGradient gradient(QPointF(kTintRadius - 0.5, 0.5), kTintRadius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(60.0 / kTintRadius, inner);
    gradient.setColorAt(1, outer);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, kTintRadius, kTintRadius), gradient);
    p.end();
    m_tint = image;
    m_window = window;
    m_accent = accent;
    return m_tint;
}

QRegion ChatBackdrop::tintRegion(int width) {
    // The quarter disc the gradient reaches, in bands as wide as the disc at their top edge.
    constexpr int band = 32;
    QRegion region;
    for (int y = 0; y < kTintRadius; y += band) {
        const int reach = int(std::ceil(std::sqrt(double(kTintRadius) * kTintRadius - double(y) * y))) + 1;
        region += QRect(width - reach, y, reach, std::min(band, kTintRadius - y));
    }
    return region;
}

} // namespace quelm
