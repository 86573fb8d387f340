#pragma once

#include <QEasingCurve>

namespace quelm {

// Every animation's duration goes through here so tests (and users who ask the desktop for
// reduced motion) can turn them off: with the scale at zero animations jump to their end.
class Motion {
public:
    static int duration(int ms);
    static void setScale(qreal scale);
    static qreal scale();
    static bool enabled() { return scale() > 0; }

    // Durations used across the chat views.
    static constexpr int kExpand = 150;    // expand / collapse, ease-in-out
    static constexpr int kHoverFade = 150; // controls that appear under the pointer, ease-out
};

} // namespace quelm
