/*
 * Draws a line of placeholder text dimmed, then fills the outlines of its glyphs with a horizontal
 * gradient whose bright stop moves across the text's width. The sweep's position comes from the
 * wall clock through phaseAt, so every instance shows the same phase at the same moment. A 16 ms
 * precise timer repaints the widget while it is shown and Motion::enabled() is true, and it stops
 * on hide. With motion off, the band stays where it was at the last paint.
 */
#include "chat/ShimmerText.h"

#include "ui/Motion.h"
#include "ui/Style.h"

#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <cmath>

namespace quelm {

namespace {
// Length of one sweep, in seconds.
constexpr qreal kPeriod = 1.6;
// Seconds from 1970-01-01 to 2001-01-01, the reference the sweep is timed against.
constexpr qint64 kReferenceMs = 978307200000LL;
} // namespace

ShimmerText::ShimmerText(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_text(text) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal ShimmerText::phaseAt(qint64 msSinceEpoch) {
    const qreal t = qreal(msSinceEpoch - kReferenceMs) / 1000.0;
    // fmod keeps the sign of its first argument, so times before the reference give a negative
    // remainder, which adding 1 maps into [0, 1). With t = 2.0 s, fmod gives 0.4 and the phase is
    // 0.25.
    qreal p = std::fmod(t, kPeriod) / kPeriod;
    if (p < 0) {
        p += 1.0;
    }
    return p;
}

QGradientStops ShimmerText::stops(qreal phase) {
    QColor bright = Style::primary(0.95);
    // The band spans half the text: it is clear 0.25 before and 0.25 after the bright stop,
    // clamped to the ends. At phase 0.1 the stops are 0, 0.1 and 0.35.
    return {{std::max<qreal>(phase - 0.25, 0), Qt::transparent},
            {phase, bright},
            {std::min<qreal>(phase + 0.25, 1), Qt::transparent}};
}

QSize ShimmerText::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

void ShimmerText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(m_text);
    // Centres the line's box vertically, then moves down by the ascent to reach the baseline.
    const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
    QColor base = Style::secondary();
    // The base text uses the secondary colour at 45 % of its alpha; the gradient is painted over
    // it.
    base.setAlphaF(base.alphaF() * 0.45);
    p.setPen(base);
    p.setFont(font());
    p.drawText(QPointF(0, baseline), m_text);

    // The band shows only through the glyphs.
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, baseline), font(), m_text);
    QLinearGradient gradient(QPointF(0, 0), QPointF(textWidth, 0));
    // The phase is read at paint time, so each timer-driven repaint shows the band further along.
    gradient.setStops(stops(phaseAt(QDateTime::currentMSecsSinceEpoch())));
    p.fillPath(glyphs, gradient);
}

void ShimmerText::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_frame.timerId()) {
        update();
        return;
    }
    QWidget::timerEvent(event);
}

void ShimmerText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Motion::enabled()) {
        m_frame.start(16, Qt::PreciseTimer, this);
    }
}

void ShimmerText::hideEvent(QHideEvent* event) {
    m_frame.stop();
    QWidget::hideEvent(event);
}

} // namespace quelm
