/*
 * Computes where windows go and how small they may get, keeping every position inside a screen's
 * available rectangle. nearAnchor and centredOn each pick a wanted top-left corner and pass it
 * through inside(), which does the clamping. restoreMainWindow uses isReachable to reject a saved
 * geometry that no screen holds enough of. setMinimumSize attaches a MinimumSizeKeeper, owned by
 * the widget, which recomputes the bound through boundedMinimum whenever the widget shows or
 * changes screens.
 */
#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quelm {

namespace {

// Space kept between a window and the screen's edge or the tray icon.
constexpr int kMargin = 6;
// How much of a restored window must be on a screen: enough of its title bar to take hold of.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 30;

// Re-applies a bounded minimum size whenever the widget shows or its window changes screens; the
// frame the window manager adds, and the window the widget ends up in, are known only then.
class MinimumSizeKeeper : public QObject {
public:
    // Parented to the widget, so the keeper is deleted with it; apply() runs at once so a minimum
    // holds even before the first show.
    MinimumSizeKeeper(QWidget* widget, QSize wanted)
        : QObject(widget)
        , m_widget(widget)
        , m_wanted(wanted) {
        apply();
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget &&
            (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

    // Without a screen the wanted size is used unbounded. Example: available 1280x800, a 0x28
    // frame, and a window 250 px wider than the widget; wanted 1200x600 gives room 1030x800,
    // bounded to 1030x772, so the result is 1030x600.
    void apply() {
        QWidget* window = m_widget->window();
        QScreen* screen = window->screen();
        if (!screen) {
            m_widget->setMinimumSize(m_wanted);
            return;
        }
        const QSize frame =
            window->isVisible() ? window->frameGeometry().size() - window->geometry().size() : QSize(0, 0);
        // What the window holds beside this widget (a sidebar, margins) needs room too.
        const QSize around = window == m_widget ? QSize(0, 0) : window->size() - m_widget->size();
        // expandedTo keeps a negative surround from enlarging the room.
        const QSize room = screen->availableGeometry().size() - around.expandedTo(QSize(0, 0));
        m_widget->setMinimumSize(WindowPlacement::boundedMinimum(m_wanted, room, frame));
    }

private:
    QWidget* m_widget;
    QSize m_wanted;
};

} // namespace

QPoint WindowPlacement::nearAnchor(const QRect& anchor, const QPoint& fallback, const QSize& size,
                                   const QRect& available) {
    // A default QRect() is invalid, so an anchor that was never set falls back to the cursor
    // point.
    const bool known = anchor.isValid() && !anchor.isEmpty();
    const QPoint point = known ? anchor.center() : fallback;
    int y = 0;
    // Example: available 1920x1080 has centre y 539; an icon at y 1060 with height 20 has centre
    // 1069, so the window goes above it at y = 1060 - 6 - height.
    if (known && point.y() > available.center().y()) {
        y = anchor.top() - kMargin - size.height();
    } else {
        // bottom() is top + height - 1, so the +1 starts the gap right under the icon.
        y = (known ? anchor.bottom() + 1 : point.y()) + kMargin;
    }
    return inside(QPoint(point.x() - size.width() / 2, y), size, available);
}

QPoint WindowPlacement::centredOn(const QRect& frame, const QSize& size, const QRect& available) {
    return inside(QPoint(frame.x() + (frame.width() - size.width()) / 2,
                         frame.y() + (frame.height() - size.height()) / 2),
                  size, available);
}

QPoint WindowPlacement::inside(const QPoint& topLeft, const QSize& size, const QRect& available) {
    // The margin is kept only if the window plus two margins fits. Example: width 1920 and a 1000
    // px window give x in [6, 914]. A 2000 px window gets no margin, and max() keeps its left edge
    // on the area's left.
    const int margin = size.width() + 2 * kMargin <= available.width() ? kMargin : 0;
    const int marginY = size.height() + 2 * kMargin <= available.height() ? kMargin : 0;
    const int x =
        std::max(available.left() + margin,
                 std::min(topLeft.x(), available.left() + available.width() - margin - size.width()));
    const int y =
        std::max(available.top() + marginY,
                 std::min(topLeft.y(), available.top() + available.height() - marginY - size.height()));
    return {x, y};
}

QSize WindowPlacement::boundedMinimum(const QSize& wanted, const QSize& available, const QSize& frame) {
    // A frame larger than the area gives zero room, not a negative size.
    const QSize room = (available - frame).expandedTo(QSize(0, 0));
    return wanted.boundedTo(room);
}

bool WindowPlacement::isReachable(const QRect& frame, const QList<QRect>& screens) {
    // One screen must hold at least 100x30 of the frame, or its whole width or height when the
    // frame is smaller than that.
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect shared = screen.intersected(frame);
        return shared.width() >= std::min(kReachableWidth, frame.width()) &&
               shared.height() >= std::min(kReachableHeight, frame.height());
    });
}

QString WindowPlacement::mainWindowKey() {
    return QStringLiteral("mainWindow/geometry");
}

void WindowPlacement::restoreMainWindow(QWidget* window, const QByteArray& saved) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.append(screen->availableGeometry());
    }
    // restoreGeometry fails on unreadable data. Reachability is checked on the frame after
    // restoring, so it includes the decorations.
    if (!saved.isEmpty() && window->restoreGeometry(saved) && isReachable(window->frameGeometry(), screens)) {
        return;
    }
    // Both fallbacks get the default size; on a first start the window manager then places it.
    window->resize(980, 700);
    if (saved.isEmpty()) {
        return;
    }
    // Clears a maximized or full-screen state the saved data may have set, so the size and move
    // take effect.
    window->setWindowState(Qt::WindowNoState);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(centredOn(screen->availableGeometry(), window->size(), screen->availableGeometry()));
    }
}

void WindowPlacement::setMinimumSize(QWidget* widget, const QSize& wanted) {
    new MinimumSizeKeeper(widget, wanted);
}

} // namespace quelm
