/*
 * Each frame its sink receives replaces the last one kept and schedules a repaint. Painting fills
 * a rounded black shape, then draws the kept frame scaled to fit, centred and clipped to that
 * shape.
 */
#include "VideoFrameView.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

namespace quelm {

namespace {

constexpr qreal kRadius = 10;

} // namespace

VideoFrameView::VideoFrameView(QWidget* parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this)) {
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_frame = frame;
        update();
    });
}

void VideoFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, Qt::black);
    // Converted only when painted: frames of a row scrolled out of sight cost nothing.
    const QImage image = m_frame.isValid() ? m_frame.toImage() : QImage();
    if (image.isNull()) {
        return;
    }
    // The frame keeps its aspect and is centred: a 1920x1080 frame in a 400x300 widget becomes
    // 400x225, with its top at 37.
    QRect target(QPoint(), image.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    p.setClipPath(shape);
    p.drawImage(target, image);
}

} // namespace quelm
