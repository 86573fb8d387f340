#pragma once

#include "chat/BackdropOverlay.h"

namespace quelm {

// Laid over a row that fades in: the chat screen's own background at an opacity, so the row
// shows through at one minus it. It shows and hides with the row.
class BackdropVeil : public BackdropOverlay {
    Q_OBJECT
public:
    // `target` must be a sibling below it; `screen` is the one it is on, if any.
    BackdropVeil(QWidget* target, RowScreen* screen, QWidget* parent);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal m_opacity = 1.0;
};

} // namespace quelm
