/*
 * Draws the sign-in screen's translucent button and eases it into a pressed look while it is held
 * down. followDown compares isDown() with the last target and is called from the pressed and
 * released signals and from mouse release, key release and focus loss, so a press that ends
 * without a released signal still eases back. animateTo restarts the single animation from the
 * current progress toward 0 or 1, or jumps straight there when Motion::duration gives zero or
 * less. Each animation step stores the progress and repaints; paintEvent turns that progress into
 * scale and opacity.
 */
#include "shell/signin/PressableButton.h"

#include "ui/Motion.h"
#include "ui/FocusRing.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace quelm {

namespace {
constexpr int kMaxWidth = 360;
constexpr int kButtonHeight = 52;
constexpr qreal kButtonRadius = 16;
constexpr int kGlyphSize = 20;
constexpr int kButtonSpacing = 10;
constexpr int kPressMs = 150;
} // namespace

PressableButton::PressableButton(const QPixmap& glyph, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_animation(new QVariantAnimation(this)) {
    setText(text);
    setFont(Style::font(15, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kButtonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, &PressableButton::followDown);
    connect(this, &QAbstractButton::released, this, &PressableButton::followDown);
}

QSize PressableButton::sizeHint() const {
    return {kMaxWidth, kButtonHeight};
}

QSize PressableButton::minimumSizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Glyph 20 + spacing 10 + title advance + 16 pixels on each side, so the group never touches
    // the rounded edge.
    return {kGlyphSize + kButtonSpacing + textWidth + 2 * 16, kButtonHeight};
}

void PressableButton::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    followDown();
}

void PressableButton::keyReleaseEvent(QKeyEvent* event) {
    QAbstractButton::keyReleaseEvent(event);
    followDown();
}

void PressableButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    followDown();
}

void PressableButton::followDown() {
    const qreal target = isDown() ? 1 : 0;
    // Several of the callers report the same state for one gesture; without this check each would
    // restart the ease from where it stood.
    if (target != m_target) {
        animateTo(target);
    }
}

void PressableButton::animateTo(qreal target) {
    m_target = target;
    m_animation->stop();
    const int duration = Motion::duration(kPressMs);
    if (duration <= 0) {
        m_progress = target;
        update();
        return;
    }
    m_animation->setDuration(duration);
    // Starting from the current progress lets a press released mid-ease turn back smoothly instead
    // of jumping.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void PressableButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Scale about the centre and dim while pressed.
    const qreal scale = 1.0 - 0.03 * m_progress;
    const QPointF centre = QRectF(rect()).center();
    // Moving the origin to the centre, scaling, then moving back keeps the centre fixed while the
    // edges draw in.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.setOpacity(1.0 - 0.1 * m_progress);

    // A thin frosted slab: a light veil over whatever lies behind, and a hairline inside its edge.
    const QRectF slab = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(slab, kButtonRadius, kButtonRadius);
    const bool hovered = underMouse() && isEnabled();
    p.fillPath(shape, QColor(255, 255, 255, hovered ? 52 : 40));
    QPen border(QColor(255, 255, 255, 77));
    border.setWidthF(1.0);
    p.setPen(border);
    p.drawPath(shape);
    if (hasFocus()) {
        // A brighter hairline is lost on the sign-in picture: the keyboard's ring is the accent.
        p.setOpacity(1.0);
        FocusRing::paint(p, slab, kButtonRadius);
    }

    // Glyph and title, centred together.
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int total = kGlyphSize + kButtonSpacing + textWidth;
    // For a 360-pixel button and a 100-pixel title the group is 130 wide, so the glyph starts at x
    // = 115.
    const qreal x = (width() - total) / 2.0;
    const qreal glyphY = (height() - kGlyphSize) / 2.0;
    p.drawPixmap(QRectF(x, glyphY, kGlyphSize, kGlyphSize), m_glyph, QRectF(m_glyph.rect()));
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QRectF(x + kGlyphSize + kButtonSpacing, 0, textWidth + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace quelm
