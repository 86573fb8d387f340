/*
 * A round button that springs in and out by animating one progress value from 0 to 1 or back.
 * setProgress stores that value, sets the widget's visibility and repaints, and paintEvent scales
 * and fades the disc by it. setShown starts each spring from the current progress, so turning back
 * midway carries on from where the button is. hitButton takes clicks only inside the circle and
 * only while shown.
 */
#include "chat/JumpToLatestButton.h"

#include "ui/Icons.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quelm {

namespace {
constexpr int kSpringMs = 320;
} // namespace

JumpToLatestButton::JumpToLatestButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("jumpToLatestButton"));
    setAccessibleName(tr("Jump to latest"));
    setToolTip(tr("Jump to latest message"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // 36 + 2 × 12 gives a 60 px square, and the margin leaves room for the shadow rings around the
    // disc.
    setFixedSize(sizeHint());
    m_spring = new QVariantAnimation(this);
    // A lightly damped spring: a small overshoot, then settle.
    QEasingCurve curve(QEasingCurve::OutBack);
    // OutBack passes the end value before settling, and 0.9 keeps that pass small.
    curve.setOvershoot(0.9);
    m_spring->setEasingCurve(curve);
    connect(m_spring, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
    // Snaps to exactly 1 or 0 at the end, so that at 0 setProgress hides the widget.
    connect(m_spring, &QVariantAnimation::finished, this, [this] { setProgress(m_shown ? 1.0 : 0.0); });
    hide();
}

void JumpToLatestButton::setShown(bool shown) {
    if (m_shown == shown) {
        return;
    }
    m_shown = shown;
    // Stopped first, so a spring running the other way does not fight the new one.
    m_spring->stop();
    const int duration = Motion::duration(kSpringMs);
    if (duration <= 0) {
        // With no duration there is no spring, and the end state is set at once.
        setProgress(shown ? 1.0 : 0.0);
        return;
    }
    if (shown) {
        // Hiding is left to setProgress, once the fade has reached nearly zero.
        show();
    }
    m_spring->setDuration(duration);
    m_spring->setStartValue(m_progress);
    m_spring->setEndValue(shown ? 1.0 : 0.0);
    m_spring->start();
}

void JumpToLatestButton::setProgress(qreal progress) {
    m_progress = progress;
    setVisible(m_shown || progress > 0.001);
    update();
}

bool JumpToLatestButton::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = pos - centre;
    // Radius kSide / 2 = 18 px: a click 20 px right of centre gives 400 > 324 and misses. The
    // button is also never hit while fading out.
    return m_shown && d.x() * d.x() + d.y() * d.y() <= (kSide / 2.0) * (kSide / 2.0);
}

void JumpToLatestButton::paintEvent(QPaintEvent*) {
    if (m_progress <= 0.00001) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    // Kept above zero because a zero or negative scale would flip or collapse the drawing. Opacity
    // is clamped because the overshoot carries progress past 1.
    const qreal scale = std::max<qreal>(m_progress, 0.00001);
    p.scale(scale, scale);
    p.setOpacity(std::clamp<qreal>(m_progress, 0, 1));
    const QRectF circle(-kSide / 2.0, -kSide / 2.0, kSide, kSide);
    // A soft shadow under a translucent disc stands in for the material.
    for (int i = 6; i >= 1; --i) {
        // Per ring alpha is 45.9 / 6 / i × 2, truncated: 15 for i = 1 and 2 for i = 6. Rings are
        // drawn from the widest, grown 8.4 px, to the narrowest, 3 px low, and they stack darker
        // near the disc.
        QColor shadow(0, 0, 0, static_cast<int>(0.18 * 255 / 6.0 / i * 2));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(circle.translated(0, 3).adjusted(-i * 1.4, -i * 1.4, i * 1.4, i * 1.4));
    }
    QColor material = palette().color(QPalette::Window);
    // Fully opaque while pressed, as feedback.
    material.setAlphaF(isDown() ? 1.0 : 0.94);
    p.setBrush(material);
    p.drawEllipse(circle);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Style::primary(0.1), 0.5));
    // Inset by half the 0.5 px pen, so the outline stays inside the disc.
    p.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    const int px = 14;
    const QPixmap icon =
        Icons::pixmap(QStringLiteral("arrow.down"), px, Style::primary(), devicePixelRatioF());
    p.drawPixmap(QPointF(-px / 2.0, -px / 2.0), icon);
}

} // namespace quelm
