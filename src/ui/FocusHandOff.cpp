#include "ui/FocusHandOff.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace quelm {

namespace {

constexpr char kExcluded[] = "quelmFocusHandOffExcluded";
constexpr char kFallback[] = "quelmFocusHandOffFallback";

bool isInside(const QWidget* widget, const QList<QWidget*>& going) {
    for (const QWidget* g : going) {
        if (g && (g == widget || g->isAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

// Whether the keyboard may land on `widget`. A control hiding together with an ancestor is
// not visible any more by the time the ancestor's hide is handled, so it is passed over too.
bool canTake(const QWidget* widget, const QList<QWidget*>& going) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           !widget->property(kExcluded).toBool() && !isInside(widget, going);
}

QWidget* fallbackAround(const QWidget* area, const QList<QWidget*>& going) {
    for (const QWidget* w = area; w; w = w->parentWidget()) {
        const auto fallback = w->property(kFallback).value<QPointer<QWidget>>();
        if (fallback && fallback->isVisible() && fallback->isEnabled() && !isInside(fallback, going)) {
            return fallback;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

} // namespace

void FocusHandOff::exclude(QWidget* control) {
    control->setProperty(kExcluded, true);
}

void FocusHandOff::setFallback(QWidget* area, QWidget* fallback) {
    area->setProperty(kFallback, QVariant::fromValue(QPointer<QWidget>(fallback)));
}

QWidget* FocusHandOff::fallback(const QWidget* area) {
    return area ? fallbackAround(area, {}) : nullptr;
}

QWidget* FocusHandOff::neighbour(const QWidget* from, const QList<QWidget*>& going, const QWidget* area) {
    if (!from || !area) {
        return nullptr;
    }
    // The Tab order is one ring through the whole window; the area's controls need not follow
    // one another in it (rows made later sit at its end). Both ways round, a step at a time,
    // the way back first: the nearest control of the area wins.
    QWidget* back = from->previousInFocusChain();
    QWidget* ahead = from->nextInFocusChain();
    while (back != from || ahead != from) {
        if (back != from) {
            if (area->isAncestorOf(back) && canTake(back, going)) {
                return back;
            }
            back = back->previousInFocusChain();
        }
        if (ahead != from) {
            if (area->isAncestorOf(ahead) && canTake(ahead, going)) {
                return ahead;
            }
            ahead = ahead->nextInFocusChain();
        }
    }
    return nullptr;
}

namespace {

bool handOffTo(const QList<QWidget*>& going, QWidget* area, bool toNeighbour) {
    if (!area) {
        return false;
    }
    QWidget* focused = area->window()->focusWidget();
    if (!focused || !isInside(focused, going)) {
        return false;
    }
    QWidget* to = toNeighbour ? FocusHandOff::neighbour(focused, going, area) : nullptr;
    if (!to) {
        to = fallbackAround(area, going);
    }
    if (!to) {
        return false;
    }
    to->setFocus(Qt::OtherFocusReason);
    return area->window()->focusWidget() != focused;
}

} // namespace

bool FocusHandOff::handOff(const QList<QWidget*>& going, QWidget* area) {
    return handOffTo(going, area, true);
}

bool FocusHandOff::handOffToFallback(const QList<QWidget*>& going, QWidget* area) {
    return handOffTo(going, area, false);
}

} // namespace quelm
