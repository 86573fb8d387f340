#pragma once

#include "ui/Style.h"

#include <QFont>

namespace quelm::screentext {

// The type scale of the management screens' forms and lists.
inline QFont body() {
    return Style::font(13);
}
inline QFont callout() {
    return Style::font(12);
}
inline QFont subheadline() {
    return Style::font(11);
}
inline QFont caption() {
    return Style::font(11);
}
inline QFont caption2() {
    return Style::font(10);
}
inline QFont headline() {
    return Style::font(13, QFont::Bold);
}
inline QFont sectionHeader() {
    return Style::font(11, QFont::DemiBold);
}

} // namespace quelm::screentext
