#pragma once

// How much of a widget's picture is in the accent colour: a focus ring shows as a jump in it.

#include "ui/Style.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace quelm::test {

// Pixels of the widget's picture close to the accent colour.
inline int accentPixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    const QColor accent = Style::accentColor();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - accent.red()) + qAbs(c.green() - accent.green()) +
                    qAbs(c.blue() - accent.blue()) <
                60) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace quelm::test
