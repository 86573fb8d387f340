#pragma once

#include <QWidget>

class QPainter;

namespace quelm {

class RowScreen;

// A widget laid over a sibling that covers it with the chat screen's own background, drawn only
// where it is asked to paint: an opacity effect or mask on the sibling instead would render the
// whole (possibly very tall) sibling off screen on every repaint. It takes no input and follows
// the sibling's geometry.
class BackdropOverlay : public QWidget {
    Q_OBJECT
public:
    // `target` must be a sibling below it; `screen` is the one it is on, if any.
    BackdropOverlay(QWidget* target, RowScreen* screen, QWidget* parent);

protected:
    QWidget* target() const { return m_target; }
    RowScreen* screen() const { return m_screen; }
    // Paints the screen's background behind `area` (in this widget's coordinates) with the
    // area's top left at the painter's origin; the window colour when not on a chat screen.
    // `exposed`: what the paint event asks for, when that is less than `area`.
    void paintBackdrop(QPainter& painter, const QRect& area, const QRegion& exposed = {}) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The part of the target it lies over, from the target's geometry (all of it unless
    // overridden); followed whenever the target moves or is resized.
    virtual QRect coveredArea(const QRect& targetGeometry) const;
    void followTarget();

private:
    QWidget* m_target;
    RowScreen* m_screen;
};

} // namespace quelm
