#pragma once

#include "appstate/AppState.h"

#include <QWidget>

namespace quelm {

class ScreenRegistry;

// The screen of one section of the main window, as the registry builds it. Only sections the
// registry offers appear anywhere (menu, settings); ScreenRegistry::isOffered says which.
class SectionDetail : public QWidget {
    Q_OBJECT
public:
    SectionDetail(AppState& state, const ScreenRegistry& screens, AppState::Section section,
                  QWidget* parent = nullptr);

    AppState::Section section() const { return m_section; }
    // The section's screen, or null when the registry offers none for it.
    QWidget* screen() const { return m_screen; }

    // The fixed title of a section ("Chat", "Quelm", "Integrations", …), never translated.
    static QString title(AppState::Section section);

private:
    AppState::Section m_section;
    QWidget* m_screen = nullptr;
};

} // namespace quelm
