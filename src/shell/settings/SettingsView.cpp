#include "shell/settings/SettingsView.h"

#include "shell/settings/AccountPane.h"

#include <QVBoxLayout>

namespace quelm {

SettingsView::SettingsView(AppState& state, const ScreenRegistry& screens, std::function<void()> activate,
                           QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_pane = new AccountPane(state, screens, std::move(activate), this);
    m_pane->setFixedSize(420, 220);
    layout->addWidget(m_pane, 0, Qt::AlignCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace quelm
