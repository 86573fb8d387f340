/*
 * Builds one section's screen through the registry and lays it edge to edge; a static lookup gives
 * each section its fixed title.
 */
#include "shell/mainwindow/SectionDetail.h"

#include "shell/ScreenRegistry.h"

#include <QVBoxLayout>

namespace quelm {

SectionDetail::SectionDetail(AppState& state, const ScreenRegistry& screens, AppState::Section section,
                             QWidget* parent)
    : QWidget(parent)
    , m_section(section) {
    setObjectName(QStringLiteral("sectionDetail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The registry may give no screen for a section; then the layout stays empty and screen()
    // returns null.
    m_screen = screens.makeScreen(section, state, this);
    if (m_screen) {
        layout->addWidget(m_screen);
    }
}

QString SectionDetail::title(AppState::Section section) {
    switch (section) {
    case AppState::Section::Chat:
        return QStringLiteral("Chat");
    case AppState::Section::QuelmSettings:
        return QStringLiteral("Quelm");
    case AppState::Section::Integrations:
        return QStringLiteral("Integrations");
    case AppState::Section::Marketplace:
        return QStringLiteral("Marketplace");
    case AppState::Section::Profile:
        return QStringLiteral("Profile");
    case AppState::Section::Workspace:
        return QStringLiteral("Workspace");
    case AppState::Section::Admin:
        return QStringLiteral("Admin");
    }
    // A section value the switch does not list gets an empty title.
    return {};
}

} // namespace quelm
