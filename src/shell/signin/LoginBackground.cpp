#include "shell/signin/LoginBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace quelm {

namespace {

// The scene's own coordinates; any target shows the part of it that fills the target.
constexpr int kArtWidth = 1600;
constexpr int kArtHeight = 1100;

// A ridge line: a few sines of decreasing wavelength, so every layer has its own profile.
QPainterPath ridge(qreal baseline, qreal amplitude, qreal phase, qreal roughness) {
    QPainterPath path;
    path.moveTo(0, kArtHeight);
    for (int x = 0; x <= kArtWidth; x += 8) {
        const qreal t = qreal(x) / kArtWidth;
        const qreal y = baseline - amplitude * (0.55 * std::sin(t * 5.1 + phase) +
                                                0.3 * std::sin(t * 11.7 + phase * 1.7) +
                                                roughness * std::sin(t * 31.0 + phase * 2.3) +
                                                0.5 * roughness * std::sin(t * 67.0 + phase * 0.7));
        path.lineTo(x, y);
    }
    path.lineTo(kArtWidth, kArtHeight);
    path.closeSubpath();
    return path;
}

void drawScene(QPainter& p) {
    const QRectF scene(0, 0, kArtWidth, kArtHeight);

    // Sky: night blue at the top, violet, then a warm band at the horizon.
    QLinearGradient sky(0, 0, 0, kArtHeight * 0.72);
    sky.setColorAt(0.0, QColor(0x0d, 0x12, 0x2e));
    sky.setColorAt(0.35, QColor(0x2a, 0x24, 0x5c));
    sky.setColorAt(0.62, QColor(0x7a, 0x3d, 0x78));
    sky.setColorAt(0.82, QColor(0xd9, 0x6f, 0x5a));
    sky.setColorAt(1.0, QColor(0xf4, 0xb0, 0x6a));
    p.fillRect(scene, sky);

    // A few faint stars in the upper sky, always the same ones.
    QRandomGenerator stars(20240305);
    for (int i = 0; i < 140; ++i) {
        const qreal x = stars.bounded(kArtWidth);
        const qreal y = stars.bounded(int(kArtHeight * 0.38));
        const qreal r = 0.6 + stars.bounded(1.0);
        const int alpha = 60 + stars.bounded(120) - int(y / (kArtHeight * 0.38) * 60);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, qMax(alpha, 20)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // The sun's glow just above the far ridge.
    const QPointF sun(kArtWidth * 0.62, kArtHeight * 0.64);
    QRadialGradient glow(sun, kArtHeight * 0.55);
    glow.setColorAt(0.0, QColor(255, 214, 150, 200));
    glow.setColorAt(0.12, QColor(255, 170, 110, 110));
    glow.setColorAt(0.5, QColor(230, 120, 120, 30));
    glow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(scene, glow);
    p.setBrush(QColor(255, 232, 190));
    p.drawEllipse(sun, 34, 34);

    // Ridges from far to near; each nearer layer is darker and less hazy.
    struct Layer {
        qreal baseline, amplitude, phase, roughness;
        QColor color;
    };
    const Layer layers[] = {
        {kArtHeight * 0.66, 70, 0.4, 0.10, QColor(0x9c, 0x5a, 0x7e)},
        {kArtHeight * 0.71, 90, 2.1, 0.14, QColor(0x6e, 0x3c, 0x6a)},
        {kArtHeight * 0.78, 110, 4.0, 0.18, QColor(0x45, 0x27, 0x52)},
        {kArtHeight * 0.86, 120, 5.3, 0.22, QColor(0x26, 0x17, 0x36)},
        {kArtHeight * 0.95, 110, 1.2, 0.26, QColor(0x12, 0x0b, 0x1e)},
    };
    for (const Layer& layer : layers) {
        const QPainterPath path = ridge(layer.baseline, layer.amplitude, layer.phase, layer.roughness);
        QLinearGradient shade(0, layer.baseline - layer.amplitude, 0, kArtHeight);
        shade.setColorAt(0.0, layer.color);
        shade.setColorAt(1.0, layer.color.darker(160));
        p.fillPath(path, shade);
        // Mist in the valley at each ridge's foot.
        QLinearGradient haze(0, layer.baseline - 10, 0, layer.baseline + 80);
        haze.setColorAt(0.0, QColor(255, 190, 170, 0));
        haze.setColorAt(0.5, QColor(255, 190, 170, 26));
        haze.setColorAt(1.0, QColor(255, 190, 170, 0));
        // The band cut out of the ridge as a shape of its own: a clip path is rasterised over
        // the whole ridge again at every paint, however little of it is being painted.
        QPainterPath band;
        band.addRect(QRectF(0, layer.baseline - 10, kArtWidth, 90));
        p.fillPath(path.intersected(band), haze);
    }
}

} // namespace

void drawLoginBackground(QPainter& painter, const QSizeF& size) {
    const qreal scale = qMax(size.width() / kArtWidth, size.height() / kArtHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - kArtWidth * scale) / 2, (size.height() - kArtHeight * scale) / 2);
    painter.scale(scale, scale);
    drawScene(painter);
    painter.restore();
}

} // namespace quelm
