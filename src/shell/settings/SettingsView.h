#pragma once

#include <QWidget>

#include <functional>

namespace quelm {

class AccountPane;
class AppState;
class ScreenRegistry;

// The settings window: one account pane in a fixed 420 × 220 frame.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(AppState& state, const ScreenRegistry& screens, std::function<void()> activate = {},
                 QWidget* parent = nullptr);

    AccountPane* accountPane() const { return m_pane; }

private:
    AccountPane* m_pane;
};

} // namespace quelm
