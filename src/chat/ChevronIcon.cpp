/*
 * Draws a right-pointing chevron pixmap rotated about the widget's centre by m_angle. setExpanded
 * animates the angle toward 90 or 0 degrees from wherever it currently is, so reversing mid-turn
 * carries on smoothly, and each animation step repaints.
 */
#include "chat/ChevronIcon.h"

#include "ui/Icons.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quelm {

ChevronIcon::ChevronIcon(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn = new QVariantAnimation(this);
    m_turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
}

void ChevronIcon::setExpanded(bool expanded) {
    const qreal target = expanded ? 90.0 : 0.0;
    m_turn->stop();
    const int duration = Motion::duration(Motion::kExpand);
    // When motion is off, the duration is zero or less, so the angle jumps straight to the target.
    if (duration <= 0) {
        m_angle = target;
        update();
        return;
    }
    m_turn->setDuration(duration);
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
}

void ChevronIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon =
        Icons::pixmap(QStringLiteral("chevron.right"), 9, Style::secondary(), devicePixelRatioF());
    // The 9-pixel pixmap is drawn offset by half its size from the translated origin, so it turns
    // about its own centre.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    p.drawPixmap(QPointF(-4.5, -4.5), icon);
}

} // namespace quelm
