#pragma once

#include <QColor>
#include <QRegion>

#include <optional>

class QPainter;
class QWidget;

namespace quelm {

// What a message list and its rows need of the screen they are on: its background, drawn behind
// them where they fade in or out and where the list scrolls by copying pixels. The screen hands
// itself to the list and the rows it builds; a list without one (the quick-ask panel) lets what
// is behind it show through, and its rows fall back to the window colour.
class RowScreen {
public:
    // The background behind `area` of `widget` (in its coordinates, `widget` on this screen),
    // drawn with the area's top left at the painter's origin. `exposed`, in the same
    // coordinates, is what the paint event asks for when that is less than `area`.
    virtual void paintBackdropBehind(const QWidget* widget, QPainter& painter, const QRect& area,
                                     const QRegion& exposed) = 0;
    // The colour behind `area` of `widget` when the background is one plain colour there, none
    // where it is not (the tint).
    virtual std::optional<QColor> plainBackdropBehind(const QWidget* widget, const QRect& area) const = 0;
    // Where the background is not one plain colour, in `widget`'s coordinates: the only part of
    // it that does not look the same when shifted.
    virtual QRegion tintRegionOver(const QWidget* widget) const = 0;

protected:
    RowScreen() = default;
    ~RowScreen() = default;
    RowScreen(const RowScreen&) = default;
    RowScreen& operator=(const RowScreen&) = default;
};

} // namespace quelm
