#pragma once

#include "appstate/AppState.h"
#include "shell/mainwindow/MacRoot.h"
#include "shell/traywindow/MenuBarWindow.h"
#include "shell/settings/SettingsView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace quelm {

class AppDelegate;
class ColourEmojiInstaller;
class GlobalHotKey;
class MenuCommands;
class PersistedFlag;
class ScreenRegistry;
class SearchPaletteController;
class QuickAskController;
class UpdaterViewModel;
class StateTrace;

// The application: owns the one AppState, the global hot key, the persisted sidebar flag,
// the link handling and the commands, and shows the three windows: the main window, the
// settings window and the menu-bar window behind the tray icon.
class QuelmApp : public QObject {
    Q_OBJECT
public:
    // screens: every section's screen, filled by the program and outliving this object.
    // state: the state to show, made by the program (or a test) with the services it shares.
    QuelmApp(const ScreenRegistry& screens, std::unique_ptr<AppState> state, QObject* parent = nullptr);
    ~QuelmApp() override;

    // Shows the main window and the tray icon; launch links are followed once the window
    // has started the start-up sign-in.
    void start(const QList<QUrl>& launchLinks = {});
    // Links from a later start of the program: followed, and the main window comes forward.
    void openLinks(const QList<QUrl>& links);

    // The window the main window fills (see MacRoot): set before the main window is first shown.
    void setMainFrame(QWidget* frame) { m_mainFrame = frame; }
    // The colour emoji faces to register when a screen first needs them; it outlives this object.
    void setColourEmoji(ColourEmojiInstaller* installer);

    void showMainWindow();
    void showSettings();

    AppState& state() const { return *m_state; }
    AppDelegate& delegate() const { return *m_delegate; }
    MenuCommands& commands() const { return *m_commands; }
    PersistedFlag& sidebarCollapsed() const { return *m_sidebarCollapsed; }
    MacRoot* mainWindow() const { return m_mainWindow; }
    SettingsView* settingsWindow() const { return m_settings; }
    MenuBarWindow* menuBarWindow() const { return m_menuBarWindow; }
    SearchPaletteController& searchPalette() const { return *m_searchPalette; }
    GlobalHotKey& hotKey() const { return *m_hotKey; }
    // Made once the main window has painted its first screen (nullptr until then).
    UpdaterViewModel* updater() const { return m_updater; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createTray();
    void activateApplication();
    // Each showing of the main window hands the state to the panels and registers the hot key.
    void wireUp();
    // Watches the main window's first page other than the spinner for its first paint.
    void watchFirstPage();
    // Starts what can wait until the first screen has been painted; once.
    void startDeferred();
    // Gives the application its icon (the windows' and the assistant's avatar); once.
    void showApplicationIcon();

    const ScreenRegistry& m_screens;
    std::unique_ptr<AppState> m_state;
    GlobalHotKey* m_hotKey;
    PersistedFlag* m_sidebarCollapsed;
    AppDelegate* m_delegate;
    MenuCommands* m_commands;
    SearchPaletteController* m_searchPalette;
    QuickAskController* m_quickAsk;
    UpdaterViewModel* m_updater = nullptr;
    QPointer<QWidget> m_firstPage;
    bool m_deferredStarted = false;
    bool m_iconShown = false;
    StateTrace* m_trace = nullptr;
    ColourEmojiInstaller* m_colourEmoji = nullptr;
    QPointer<MacRoot> m_mainWindow;
    QPointer<QWidget> m_mainFrame;
    QPointer<SettingsView> m_settings;
    QPointer<MenuBarWindow> m_menuBarWindow;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
};

} // namespace quelm
