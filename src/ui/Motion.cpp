/*
 * Scales every animation duration by one shared factor, rounded to whole milliseconds.
 */
#include "ui/Motion.h"

#include <QtGlobal>

namespace quelm {

namespace {
qreal g_scale = 1.0;
}

int Motion::duration(int ms) {
    return qRound(ms * g_scale);
}

void Motion::setScale(qreal scale) {
    // Negative scales count as zero.
    g_scale = qMax<qreal>(0.0, scale);
}

qreal Motion::scale() {
    return g_scale;
}

} // namespace quelm
