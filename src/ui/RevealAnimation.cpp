/*
 * Shows or hides a widget by animating its maximum height between zero and its natural height, so
 * the layout around it follows each step. setShown starts the animation, and the valueChanged
 * handler writes each step into the target's cap. When the animation finishes, settle lifts the
 * cap and applies the final visibility, and an instant change calls settle directly.
 */
#include "ui/RevealAnimation.h"

#include "ui/Motion.h"

#include <QLayout>
#include <QVariantAnimation>
#include <QWidget>

namespace quelm {

RevealAnimation::RevealAnimation(QWidget* target)
    : QObject(target)
    , m_target(target)
    , m_animation(new QVariantAnimation(this))
    , m_shown(!target->isHidden()) {
    m_animation->setObjectName(QStringLiteral("revealAnimation"));
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_target->setMaximumHeight(value.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, &RevealAnimation::settle);
}

bool RevealAnimation::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

void RevealAnimation::setShown(bool shown, bool animated) {
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    // On a reversal midway the animation starts from the height already reached; otherwise showing
    // starts at 0 and hiding starts at the full current height.
    const int from = isRunning() ? m_target->maximumHeight() : (shown ? 0 : m_target->height());
    m_animation->stop();
    const int duration = animated ? Motion::duration(Motion::kExpand) : 0;
    // The duration is zero when the change is not animated or the motion scale is 0, and settle
    // then shows or hides at once.
    if (duration <= 0) {
        settle();
        return;
    }
    // The target is visible under the cap for the whole run, so a hiding target shrinks on screen
    // and settle hides it only at the end.
    m_target->setMaximumHeight(from);
    m_target->show();
    m_animation->setDuration(duration);
    m_animation->setStartValue(from);
    m_animation->setEndValue(shown ? naturalHeight() : 0);
    m_animation->start();
}

void RevealAnimation::settle() {
    m_target->setMaximumHeight(QWIDGETSIZE_MAX);
    m_target->setVisible(m_shown);
}

int RevealAnimation::naturalHeight() const {
    // A target that was hidden has not been laid out at its width yet: it gets the width
    // its parent's layout gives it.
    int width = m_target->width();
    // The width is the parent's contents width less its layout margins: 600 wide with 16 on each
    // side gives 568.
    if (const QWidget* parent = m_target->parentWidget()) {
        width = parent->contentsRect().width();
        if (const QLayout* layout = parent->layout()) {
            const QMargins margins = layout->contentsMargins();
            width -= margins.left() + margins.right();
        }
    }
    return m_target->hasHeightForWidth() ? m_target->heightForWidth(width) : m_target->sizeHint().height();
}

} // namespace quelm
