#pragma once

#include <QList>

class QWidget;

namespace quelm {

// Where the keyboard goes when the control that has it hides, turns disabled or goes away. Left
// to Qt it passes to the next control of the window's Tab order, wherever that lies (after the
// chat's last answer comes the sidebar's "New chat"), and the Space meant for the control that
// went acts there. Here it stays in the same area: on the nearest control around the one that
// goes, in Tab order, the one before it first; when none of the area stays, on the fallback of
// the area or of the nearest area around it that has one.
class FocusHandOff {
public:
    // A control the keyboard is never handed to: one that signs out, starts over or deletes
    // would act on a key meant for the control that went.
    static void exclude(QWidget* control);
    // Where the keyboard goes from inside `area` when no control of the area is left to take it
    // (the composer, for the chat's transcript; a section's row in the sidebar, for its screen).
    static void setFallback(QWidget* area, QWidget* fallback);
    // The fallback of `area` or of the nearest area around it that has one, shown and enabled;
    // none if there is none.
    static QWidget* fallback(const QWidget* area);

    // Called before the controls `going` hide, turn disabled or go: when the keyboard is on one
    // of them or inside one, it moves to the nearest control of `area` outside them that is
    // shown, enabled and reached with Tab, else to the fallback. True when it moved.
    static bool handOff(const QList<QWidget*>& going, QWidget* area);
    // As handOff, but straight to the fallback, passing over the area's other controls: for
    // controls that start something which replaces what the area shows.
    static bool handOffToFallback(const QList<QWidget*>& going, QWidget* area);
    // The control handOff would give the keyboard on `from` to now; none if there is none.
    static QWidget* neighbour(const QWidget* from, const QList<QWidget*>& going, const QWidget* area);
};

} // namespace quelm
