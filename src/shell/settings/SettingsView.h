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

    // Shows the window centred on `over` (the main window) when it has one showing, else on
    // the screen; a window already showing stays where the user put it.
    void showCentredOn(const QWidget* over);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AccountPane* m_pane;
};

} // namespace quelm
