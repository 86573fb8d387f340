/*
 * Gives every widget its colours and fonts from one set of static helpers. Text colours come from
 * the application palette's WindowText and Highlight, so they follow a light or dark theme, while
 * green and red are fixed values. Fonts start from the application font and get a pixel size and
 * weight. roundedFont looks up an installed rounded family once per process and otherwise returns
 * the plain font.
 */
#include "ui/Style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace quelm {

QColor Style::accentColor() {
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor Style::primary(qreal opacity) {
    QColor c = QGuiApplication::palette().color(QPalette::WindowText);
    // Opacity multiplies the palette colour's own alpha rather than replacing it: an opaque colour
    // at 0.55 gives 0.55, and one already at alpha 0.5 gives 0.275.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QColor Style::secondary() {
    return primary(0.55);
}

QColor Style::green() {
    return QColor(52, 199, 89);
}

QColor Style::red(qreal opacity) {
    QColor c(255, 59, 48);
    // Unlike primary, opacity here sets the alpha outright on an opaque red.
    c.setAlphaF(opacity);
    return c;
}

QFont Style::font(qreal px, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    // Fractional sizes round to whole pixels: 12.5 becomes 13, since qRound rounds halves away
    // from zero.
    f.setPixelSize(qRound(px));
    f.setWeight(weight);
    return f;
}

QFont Style::roundedFont(qreal px, QFont::Weight weight) {
    // The family is computed once on the first call and kept for the process, so a font installed
    // later is not seen. An empty result means none of the listed families is installed.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name :
             {"Nunito", "Varela Round", "M PLUS Rounded 1c", "Rounded Mplus 1c", "Arial Rounded MT Bold"}) {
            if (installed.contains(QLatin1String(name))) {
                return QString::fromLatin1(name);
            }
        }
        return QString();
    }();
    QFont f = font(px, weight);
    if (!family.isEmpty()) {
        // The application's families after it: its colour emoji come first there.
        QStringList families = QGuiApplication::font().families();
        // families() can be empty when the font has only its single family set, so that family is
        // used instead.
        if (families.isEmpty()) {
            families = {QGuiApplication::font().family()};
        }
        families.prepend(family);
        f.setFamilies(families);
    }
    return f;
}

QFont Style::monoFont(qreal px, QFont::Weight weight) {
    // Starts from the system fixed-width font rather than the application font; the style hint
    // asks for a monospaced substitute if that family is missing.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(qRound(px));
    f.setWeight(weight);
    return f;
}

void Style::setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    // A disabled control fades its text, so it never looks the same as when it can be used.
    QColor disabled = color;
    // Disabled text keeps 40% of the colour's alpha: an opaque colour becomes 0.4, and the
    // secondary colour at 0.55 becomes 0.22.
    disabled.setAlphaF(color.alphaF() * 0.4);
    // Setting all three text roles covers labels, editable text and buttons. Active and Inactive
    // share the colour, so an unfocused window does not change it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, disabled);
    }
    widget->setPalette(p);
}

} // namespace quelm
