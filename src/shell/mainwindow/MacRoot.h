// The main window's root: the application's main window (or what fills the launcher's frame), with the File,
// View and Window menus.
#pragma once

#include <QMainWindow>

namespace quelm {

class AppDelegate;
class AppState;
class BootstrapTask;
class ContentView;
class GlobalHotKey;
class MenuCommands;
class PersistedFlag;
class ScreenRegistry;

// The main window: the root view by sign-in state under the application's menu bar.
// Each time it is shown it starts the start-up sign-in (only the first start does the
// work; a start-up cancelled elsewhere starts again here) and hands the state to the
// application delegate. Given a `frame` (the launcher's window, shown before the application
// was loaded), it fills that window instead of being one: what concerns the window (its
// title, place, showing and raising) then goes to window().
class MacRoot : public QMainWindow {
    Q_OBJECT
public:
    MacRoot(AppState& state, const ScreenRegistry& screens, GlobalHotKey& hotKey, AppDelegate& delegate,
            const MenuCommands& commands, PersistedFlag& sidebarCollapsed, QWidget* frame = nullptr);
    ~MacRoot() override;

    ContentView* contentView() const { return m_content; }

    // The settings key of the window's saved frame (QWidget::saveGeometry).
    static QString geometryKey();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreFrame();
    void saveFrame() const;

    AppState& m_state;
    // Registered on each show once the quick-ask panel it opens exists.
    GlobalHotKey& m_hotKey;
    AppDelegate& m_delegate;
    ContentView* m_content;
    BootstrapTask* m_bootstrap;
};

} // namespace quelm
