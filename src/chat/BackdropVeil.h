#pragma once

#include <QWidget>

namespace quelm {

// Laid over a row that fades in: the chat screen's own background at an opacity, so the row
// shows through at one minus it. Drawn only where the row is visible, unlike an opacity effect,
// which renders the whole row off screen on every repaint. It takes no input and follows the
// row's geometry.
class BackdropVeil : public QWidget {
    Q_OBJECT
public:
    // `target` must be a sibling below it.
    BackdropVeil(QWidget* target, QWidget* parent);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
    qreal m_opacity = 1.0;
};

} // namespace quelm
