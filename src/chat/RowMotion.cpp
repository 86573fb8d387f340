/*
 * Gives list rows their entry and exit motion. slideIn lays a BackdropVeil over the new row and
 * drives one animation from 0 to 1 whose steps set the veil's opacity and hand the row's vertical
 * offset to the caller; the veil is deleted when the animation finishes or is destroyed.
 * fadeOutGhost takes a picture of a row while it still exists, shows it as a label in the viewport
 * at the row's geometry and fades that label out, deleting it at the end. Both return at once when
 * Motion::duration gives zero or less.
 */
#include "chat/RowMotion.h"

#include "chat/BackdropVeil.h"
#include "ui/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <utility>

namespace quelm {

void RowMotion::slideIn(QWidget* row, RowScreen* screen, QWidget* viewport, int durationMs, QObject* context,
                        std::function<void(QWidget* row, qreal offset)> setOffset) {
    const int duration = Motion::duration(durationMs);
    QWidget* widget = row;
    if (duration <= 0 || !widget) {
        return;
    }
    // Moves up from 8 px lower while fading in: the screen's background over it clears away,
    // drawn only where the row shows (an opacity effect would render the whole row off screen
    // on every repaint while an answer streams into it).
    auto* veil = new BackdropVeil(widget, screen, viewport);
    veil->setVisible(widget->isVisible());
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(duration);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The row or the veil may be deleted while the animation runs; the lambda then stops moving
    // the row and skips the veil.
    QPointer<QWidget> guard(widget);
    QPointer<BackdropVeil> veilGuard(veil);
    QObject::connect(animation, &QVariantAnimation::valueChanged, context,
                     [setOffset = std::move(setOffset), guard, veilGuard](const QVariant& v) {
                         if (!guard) {
                             return;
                         }
                         const qreal t = v.toReal();
                         if (veilGuard) {
                             veilGuard->setOpacity(1 - t);
                         }
                         // The value is already eased: at 0 the row sits 8 px low under an opaque
                         // veil, at 0.5 it is 4 px low with the veil at half opacity, and at 1 it
                         // is in place with the veil clear.
                         setOffset(guard, 8 * (1 - t));
                     });
    QObject::connect(animation, &QVariantAnimation::finished, veil, &QObject::deleteLater);
    // An animation that stops without finishing, such as one deleted along with the row it is a
    // child of, still takes the veil with it.
    QObject::connect(animation, &QObject::destroyed, veil, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RowMotion::fadeOutGhost(QWidget* row, QWidget* viewport, int durationMs) {
    const int duration = Motion::duration(durationMs);
    if (duration <= 0) {
        return;
    }
    QWidget* widget = row;
    auto* ghost = new QLabel(viewport);
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Unlike slideIn, `row` must not be null here: it is grabbed without a check, and the label
    // keeps the picture after the row is gone.
    ghost->setPixmap(widget->grab());
    ghost->setGeometry(widget->geometry());
    auto* effect = new QGraphicsOpacityEffect(ghost);
    ghost->setGraphicsEffect(effect);
    ghost->show();
    // The animation is a child of the ghost. When the ghost deletes itself on finished, the
    // animation and the effect go with it.
    auto* animation = new QPropertyAnimation(effect, "opacity", ghost);
    animation->setDuration(duration);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QPropertyAnimation::finished, ghost, &QObject::deleteLater);
    animation->start();
}

} // namespace quelm
