#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class QWidget;

namespace quelm {

class RowScreen;

// How rows come into and leave a scrolled list: a new row moves into its place while the screen
// behind clears away from it, a removed one fades out where it was.
class RowMotion {
public:
    // Moves `row` up from 8 px lower into place over `durationMs`, handing each step's offset to
    // `setOffset` (the list places the row by it) for as long as the row and `context` live.
    static void slideIn(QWidget* row, RowScreen* screen, QWidget* viewport, int durationMs, QObject* context,
                        std::function<void(QWidget* row, qreal offset)> setOffset);
    // A picture of `row` fading out over `durationMs` where it stood in `viewport`.
    static void fadeOutGhost(QWidget* row, QWidget* viewport, int durationMs);
};

} // namespace quelm
