#pragma once

#include "appstate/AppState.h"

#include <functional>
#include <map>

class QWidget;

namespace quelm {

// Which screen each section of the main window shows. The program fills it at start-up and
// hands it to every window; the shell builds screens only through it, so it links no screen
// library and a new section is one registration. A section is offered (menu, settings, the
// tray window's chat) only while the registry says so.
class ScreenRegistry {
public:
    // Builds the section's root screen for a host; the host owns the widget.
    using Factory = std::function<QWidget*(AppState& state, QWidget* parent)>;
    // Whether a registered section is offered for the state as it is when asked.
    using Predicate = std::function<bool(const AppState& state)>;

    // Registers (or replaces) the screen of a section. Without a predicate the section is
    // offered whenever it is registered.
    void add(AppState::Section section, Factory factory, Predicate offered = {});

    // The quick-ask panel's content: the state, then what hides the panel and what moves on to
    // the main window. The panel shows the chat screen's assistant parts, so the program
    // provides it like a screen.
    using QuickAskFactory =
        std::function<QWidget*(AppState& state, std::function<void()> onDismiss,
                               std::function<void()> onOpenInMainWindow, QWidget* parent)>;
    void setQuickAsk(QuickAskFactory factory) { m_quickAsk = std::move(factory); }
    // Null when none is registered.
    QWidget* makeQuickAsk(AppState& state, std::function<void()> onDismiss,
                          std::function<void()> onOpenInMainWindow, QWidget* parent) const {
        return m_quickAsk ? m_quickAsk(state, std::move(onDismiss), std::move(onOpenInMainWindow), parent)
                          : nullptr;
    }

    bool isOffered(AppState::Section section, const AppState& state) const;
    // The section's screen, or null when the section is not offered.
    QWidget* makeScreen(AppState::Section section, AppState& state, QWidget* parent) const;

private:
    struct Entry {
        Factory factory;
        Predicate offered;
    };

    std::map<AppState::Section, Entry> m_entries;
    QuickAskFactory m_quickAsk;
};

} // namespace quelm
