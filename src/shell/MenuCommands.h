#pragma once

#include "appstate/AppState.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace quelm {

class PersistedFlag;
class ScreenRegistry;

// The application's commands, created once and shared by every window's menu bar and the
// tray menu. Their shortcuts work in any window of the application.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    MenuCommands(AppState& state, const ScreenRegistry& screens, PersistedFlag& sidebarCollapsed,
                 QObject* parent = nullptr);

    QAction* newChat() const { return m_newChat; }
    QAction* toggleSidebar() const { return m_toggleSidebar; }
    QAction* focusInput() const { return m_focusInput; }
    QAction* previousConversation() const { return m_previous; }
    QAction* nextConversation() const { return m_next; }
    // One per section of the menu's list ("Chat", "Profile") that the screen registry offers.
    QList<QAction*> sectionActions() const { return m_sections; }
    QAction* stopGenerating() const { return m_stop; }
    // Application-level commands; their owner connects them (and enables the update check).
    QAction* search() const { return m_search; }
    QAction* toggleQuickAsk() const { return m_toggleQuickAsk; }
    QAction* checkForUpdates() const { return m_checkForUpdates; }
    QAction* settings() const { return m_settings; }
    QAction* quit() const { return m_quit; }
    QAction* openMainWindow() const { return m_openMain; }

    // The sections the menu offers, in order; the item at position i gets Ctrl+(i + 1).
    static QList<AppState::Section> menuSections();

    void populate(QMenuBar* bar) const;
    void populateTrayMenu(QMenu* menu) const;
    // Gives a window of the application the commands that have a key. A command's key works
    // only while a shown widget holds the command, and the menu bar goes with the main window:
    // every other window holds them too, so that the keys work from it however many of the
    // application's windows are open.
    void attachTo(QWidget* window) const;
    QList<QAction*> keyedCommands() const;

private:
    QAction* make(const QString& text, const QKeySequence& shortcut);
    void updateSidebarTitle();

    AppState& m_state;
    PersistedFlag& m_sidebarCollapsed;
    QAction* m_newChat;
    QAction* m_toggleSidebar;
    QAction* m_focusInput;
    QAction* m_previous;
    QAction* m_next;
    QList<QAction*> m_sections;
    QAction* m_stop;
    QAction* m_search;
    QAction* m_toggleQuickAsk;
    QAction* m_checkForUpdates;
    QAction* m_settings;
    QAction* m_quit;
    QAction* m_openMain;
};

} // namespace quelm
