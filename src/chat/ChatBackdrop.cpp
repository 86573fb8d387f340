#include "chat/ChatBackdrop.h"

#include "ui/Style.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace quelm {

namespace {

constexpr int kTintRadius = 520;
constexpr int kBandPixels = 64;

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
        const Key key{painter.device()->devicePixelRatioF(), window, Style::accentColor()};
        if (const QImage* corner = cornerImage(key)) {
            paintByRectangle(painter, asked.intersected(shown),
                             [&](const QRect&) { painter.drawImage(tint.topLeft(), *corner); });
        } else {
            // The same picture, filled in place until the kept one is ready.
            painter.translate(tint.topLeft());
            paintByRectangle(painter, asked.intersected(shown).translated(-tint.topLeft()),
                             [&](const QRect& part) { paintCorner(painter, part, key); });
        }
    }
    painter.restore();
}

void ChatBackdrop::paintCorner(QPainter& painter, const QRect& part, const Key& key) {
    // 8 % of the accent colour up to 60 px from the corner, nothing from 520 px.
    QColor inner = key.accent;
    inner.setAlphaF(0.08);
    QColor outer = inner;
    outer.setAlpha(0);
    QRadialGradient gradient(QPointF(kTintRadius - 0.5, 0.5), kTintRadius);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(60.0 / kTintRadius, inner);
    gradient.setColorAt(1, outer);
    painter.fillRect(part, key.window);
    // In bands: Qt spreads a fill of 96 pixel rows or more over a pool of threads, which the first
    // such fill starts, one thread per core, in the middle of the screen's first paint.
    const int band = std::max(1, qFloor(kBandPixels / key.dpr));
    for (int y = part.top(); y <= part.bottom(); y += band) {
        painter.fillRect(QRect(part.left(), y, part.width(), std::min(band, part.bottom() + 1 - y)),
                         gradient);
    }
}

const QImage* ChatBackdrop::cornerImage(const Key& key) {
    if (!m_corner.isNull() && m_cornerKey == key) {
        return &m_corner;
    }
    m_corner = QImage();
    if (m_drawing.isValid() && m_drawingKey == key) {
        if (!m_drawing.isFinished()) {
            return nullptr;
        }
        m_corner = m_drawing.result();
        m_cornerKey = key;
        m_drawing = {};
        return &m_corner;
    }
    // Drawn on a worker: a megabyte of fresh memory filled with a gradient would hold up the
    // paint that asks for it first, the screen's first.
    m_drawingKey = key;
    m_drawing = QtConcurrent::run([key] {
        const int side = qCeil(kTintRadius * key.dpr);
        QImage image(side, side, QImage::Format_RGB32);
        image.setDevicePixelRatio(key.dpr);
        QPainter p(&image);
        paintCorner(p, QRect(0, 0, kTintRadius, kTintRadius), key);
        p.end();
        return image;
    });
    return nullptr;
}

bool ChatBackdrop::keepsCorner() const {
    return !m_corner.isNull();
}

QRegion ChatBackdrop::tintRegion(int width) {
    // The quarter disc the gradient reaches, in bands as wide as the disc at their top edge.
    constexpr int kBand = 32;
    QRegion region;
    for (int y = 0; y < kTintRadius; y += kBand) {
        const int reach = int(std::ceil(std::sqrt(double(kTintRadius) * kTintRadius - double(y) * y))) + 1;
        region += QRect(width - reach, y, reach, std::min(kBand, kTintRadius - y));
    }
    return region;
}

} // namespace quelm
