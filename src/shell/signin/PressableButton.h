#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QVariantAnimation;

namespace quelm {

// The sign-in screen's button: a translucent rounded slab with a glyph and a title.
// While held it shrinks to 97 % and dims to 90 %, easing over 0.15 s both ways.
class PressableButton : public QAbstractButton {
    Q_OBJECT
public:
    PressableButton(const QPixmap& glyph, const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // 0 at rest, 1 fully pressed; follows the pressed flag with the ease-out animation.
    qreal pressProgress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A press can also end without "released" (let go outside, focus lost).
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followDown();
    void animateTo(qreal target);

    QPixmap m_glyph;
    qreal m_progress = 0;
    qreal m_target = 0;
    QVariantAnimation* m_animation;
};

} // namespace quelm
