/*
 * Keeps one factory and an optional predicate per section in a map. add replaces any earlier
 * entry, and makeScreen builds a screen only for offered sections.
 */
#include "shell/ScreenRegistry.h"

namespace quelm {

void ScreenRegistry::add(AppState::Section section, Factory factory, Predicate offered) {
    m_entries[section] = Entry{std::move(factory), std::move(offered)};
}

bool ScreenRegistry::isOffered(AppState::Section section, const AppState& state) const {
    const auto it = m_entries.find(section);
    // A registration with an empty factory counts as not offered, so makeScreen never calls an
    // empty function.
    if (it == m_entries.end() || !it->second.factory) {
        return false;
    }
    return !it->second.offered || it->second.offered(state);
}

QWidget* ScreenRegistry::makeScreen(AppState::Section section, AppState& state, QWidget* parent) const {
    if (!isOffered(section, state)) {
        return nullptr;
    }
    return m_entries.at(section).factory(state, parent);
}

} // namespace quelm
