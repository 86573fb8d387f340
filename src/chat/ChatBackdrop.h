#pragma once

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QRegion>

class QPainter;

namespace quelm {

// The chat screen's background: the window colour, with a faint tint of the accent colour fading
// out from the top right corner. The corner is drawn once into an image per colour and pixel
// ratio and copied into place on every repaint (it is repainted whenever the list scrolls).
class ChatBackdrop {
public:
    // Paints the backdrop of a screen `width` wide over `area` (in the screen's coordinates,
    // `area`'s top left at the painter's origin). `exposed`, in the same coordinates, is what the
    // paint event asks for when that is less than `area`.
    void paint(QPainter& painter, const QRect& area, const QRegion& exposed, int width, const QColor& window);

    // Where the backdrop of a screen `width` wide is not the plain window colour: the only part
    // of it that does not look the same when shifted.
    static QRegion tintRegion(int width);

    // Whether the corner is copied from its kept image (it is drawn on a worker after the first
    // paint that needs it; until then it is filled in place).
    bool keepsCorner() const;

private:
    struct Key {
        qreal dpr = 0;
        QColor window;
        QColor accent;
        bool operator==(const Key&) const = default;
    };
    static void paintCorner(QPainter& painter, const QRect& part, const Key& key);
    const QImage* cornerImage(const Key& key);

    QImage m_corner;
    Key m_cornerKey;
    QFuture<QImage> m_drawing;
    Key m_drawingKey;
};

} // namespace quelm
