#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quelm {

// Where windows go on the desktop: always inside a screen's available area (the part the
// panels leave), whatever size the window has grown to.
class WindowPlacement {
public:
    // Below the tray icon at `anchor` when the icon sits in the upper half of the screen,
    // above it otherwise, centred on it as far as `available` allows. An empty anchor (no
    // tray geometry known) stands for the cursor's position `fallback`.
    static QPoint nearAnchor(const QRect& anchor, const QPoint& fallback, const QSize& size,
                             const QRect& available);
    // Centred on `frame` (another window), moved inside `available`.
    static QPoint centredOn(const QRect& frame, const QSize& size, const QRect& available);
    // The top-left corner moved just enough for `size` to fit inside `available`; a window
    // larger than the area keeps its top-left corner in it.
    static QPoint inside(const QPoint& topLeft, const QSize& size, const QRect& available);
    // `wanted`, cut down so that with the window's frame it fits in `available`.
    static QSize boundedMinimum(const QSize& wanted, const QSize& available, const QSize& frame);
    // Whether enough of a saved frame lies on one of the screens to be grabbed and moved.
    static bool isReachable(const QRect& frame, const QList<QRect>& screens);

    // Where the main window's place is kept between runs: a window geometry as Qt saves it.
    static QString mainWindowKey();
    // Puts the main window `window` back where it was left (`saved`, from mainWindowKey()), or
    // at its default size: a place on a screen that has since gone (a monitor unplugged) would
    // open it where nobody can reach it, so then it is centred on the primary screen. With
    // nothing saved (a first start) the window manager places it.
    static void restoreMainWindow(QWidget* window, const QByteArray& saved);

    // Gives `widget` the minimum size `wanted`, or less where its window's screen is smaller,
    // and keeps it so as the window moves between screens.
    static void setMinimumSize(QWidget* widget, const QSize& wanted);
};

} // namespace quelm
