#pragma once

#include <QSizeF>

class QPainter;

namespace quelm {

// The sign-in screen's picture: a dusk landscape drawn in code (no image file ships with
// the app). Drawn straight into `size` (logical pixels of the painter's device), scaled to
// fill it and cropped evenly on the side that overflows, so no full-size copy is ever kept.
void drawLoginBackground(QPainter& painter, const QSizeF& size);

} // namespace quelm
