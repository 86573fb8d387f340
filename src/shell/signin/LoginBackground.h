#pragma once

#include <QImage>

namespace quelm {

// The sign-in screen's picture: a dusk landscape drawn in code (no image file ships with
// the app). Made once per process at a fixed size; callers scale it to fill and crop.
const QImage& loginBackground();

} // namespace quelm
