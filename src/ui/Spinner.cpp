/*
 * Draws a busy indicator of eight round-capped spokes around the widget's centre, advancing one
 * step per timer tick. showEvent starts the 90 ms timer only when Motion::enabled() is true, and
 * hideEvent stops it. Each tick moves m_step on and repaints; with motion off the ring stays drawn
 * at its first step.
 */
#include "ui/Spinner.h"

#include "ui/Motion.h"
#include "ui/Style.h"

#include <QPainter>
#include <QTimerEvent>

namespace quelm {

namespace {
constexpr int kSpokes = 8;
constexpr int kTickMs = 90;
} // namespace

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_diameter / 2.0;
    // Stroke width scales with the diameter but never drops below 1.2: a 20 px spinner gets about
    // 2.2, while a 9 px one would get 1.0 and so uses 1.2.
    const qreal width = qMax<qreal>(1.2, m_diameter / 9.0);
    p.translate(r, r);
    const QColor base = Style::primary();
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor c = base;
        // Age 0 keeps 75% of the base alpha, and each step behind loses a tenth of that factor:
        // age 7 ends at 0.3 × 0.75 = 0.225 of the base alpha.
        c.setAlphaF(base.alphaF() * (1.0 - age * 0.1) * 0.75);
        QPen pen(c, width, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        // Each spoke runs from 45% of the radius out to the rim, pulled in by half the pen width
        // so the round cap stays inside the widget.
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r + width / 2));
        p.restore();
    }
}

void Spinner::timerEvent(QTimerEvent* event) {
    // QBasicTimer reports through timerEvent; any other timer on this widget is passed to the base
    // class.
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_step = (m_step + 1) % kSpokes;
    update();
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Motion::enabled()) {
        m_timer.start(kTickMs, this);
    }
}

void Spinner::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace quelm
