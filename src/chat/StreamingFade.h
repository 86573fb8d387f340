#pragma once

#include "chat/BackdropOverlay.h"

#include <QImage>

namespace quelm {

// Laid over an answer that is still streaming in, so that its lowest 14 % fades to a quarter of
// its opacity under the screen's own background. Its owner shows and hides it.
class StreamingFade : public BackdropOverlay {
    Q_OBJECT
public:
    // Follows `target`'s geometry; `target` must be a sibling below it. `screen` is the one it
    // is on, if any.
    StreamingFade(QWidget* target, RowScreen* screen, QWidget* parent);

protected:
    // Only the band: when the answer grows, what is repainted for the fade is where the band
    // was and where it is now, not the whole answer.
    QRect coveredArea(const QRect& targetGeometry) const override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The veil over the tint, drawn anew at every repaint into memory kept from the last one:
    // a fresh image of the band's size each time cost more in first touches of its pages than
    // the drawing itself. Let go of once the answer has ended (hidden).
    QImage m_veil;
};

} // namespace quelm
