#pragma once

#include <QColor>
#include <QFont>

namespace quelm {

// The one place that knows the app's colours and type scale. Sizes are logical pixels
// (one design point is one pixel); colours follow the application palette so a dark
// desktop theme gets light text.
class Style {
public:
    // The widest the chat column gets: message rows, the composer and the lines around it.
    static constexpr int kChatColumnWidth = 720;

    // Qt has no accent role; the palette's highlight is the user's chosen accent.
    static QColor accentColor();
    // The primary text colour, optionally faded.
    static QColor primary(qreal opacity = 1.0);
    // Captions, secondary labels and icons.
    static QColor secondary();
    static QColor green();
    static QColor red(qreal opacity = 1.0);

    // The UI font at a pixel size and weight.
    static QFont font(qreal px, QFont::Weight weight = QFont::Normal);
    // The UI font in a rounded design when the system has one installed (no common family
    // exists across desktops), the plain UI font otherwise.
    static QFont roundedFont(qreal px, QFont::Weight weight = QFont::Normal);
    // The monospaced font at a pixel size and weight.
    static QFont monoFont(qreal px, QFont::Weight weight = QFont::Normal);

    // Applies a colour to a widget's text through its palette (no style sheets: they do
    // not compose with the widgets' own painting).
    static void setTextColor(class QWidget* widget, const QColor& color);
};

} // namespace quelm
