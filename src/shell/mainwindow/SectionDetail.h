#pragma once

#include "appstate/AppState.h"

#include <QWidget>

namespace quelm {

// The screen of one section of the main window. Only sections whose screen exists in this
// build are offered anywhere (menu, sidebar, settings); hasScreen says which.
class SectionDetail : public QWidget {
    Q_OBJECT
public:
    SectionDetail(AppState& state, AppState::Section section, QWidget* parent = nullptr);

    AppState::Section section() const { return m_section; }
    // The section's screen, or null when this build has none for it.
    QWidget* screen() const { return m_screen; }

    static bool hasScreen(AppState::Section section);
    // The fixed title of a section ("Chat", "Quelm", "Integrations", …), never translated.
    static QString title(AppState::Section section);

private:
    AppState::Section m_section;
    QWidget* m_screen = nullptr;
};

} // namespace quelm
