#include "shell/MenuCommands.h"

#include "core/Tasks.h"
#include "shell/PersistedFlag.h"
#include "shell/ScreenRegistry.h"
#include "shell/mainwindow/SectionDetail.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace quelm {

MenuCommands::MenuCommands(AppState& state, const ScreenRegistry& screens, PersistedFlag& sidebarCollapsed,
                           QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_sidebarCollapsed(sidebarCollapsed) {
    AppState* s = &m_state;

    m_newChat = make(tr("New Chat"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_newChat->setObjectName(QStringLiteral("newChatAction"));
    connect(m_newChat, &QAction::triggered, this, [s] {
        s->newConversation();
        s->requestInputFocus();
    });

    m_toggleSidebar = make(QString(), QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    m_toggleSidebar->setObjectName(QStringLiteral("toggleSidebarAction"));
    connect(m_toggleSidebar, &QAction::triggered, this, [this] { m_sidebarCollapsed.toggle(); });
    connect(&m_sidebarCollapsed, &PersistedFlag::valueChanged, this, &MenuCommands::updateSidebarTitle);
    updateSidebarTitle();

    m_focusInput = make(tr("Focus Input"), QKeySequence(Qt::CTRL | Qt::Key_L));
    m_focusInput->setObjectName(QStringLiteral("focusInputAction"));
    connect(m_focusInput, &QAction::triggered, this, [s] { s->requestInputFocus(); });

    // Each press starts its own step; none waits for the previous one.
    m_previous = make(tr("Previous Conversation"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    m_previous->setObjectName(QStringLiteral("previousConversationAction"));
    connect(m_previous, &QAction::triggered, this,
            [s] { startTask(s, [s] { return s->selectAdjacentConversation(-1); }); });
    m_next = make(tr("Next Conversation"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    m_next->setObjectName(QStringLiteral("nextConversationAction"));
    connect(m_next, &QAction::triggered, this,
            [s] { startTask(s, [s] { return s->selectAdjacentConversation(1); }); });

    const QList<AppState::Section> sections = menuSections();
    for (int i = 0; i < sections.size(); ++i) {
        const AppState::Section section = sections.at(i);
        if (!screens.isOffered(section, m_state)) {
            continue;
        }
        // Section titles are fixed names, not translated.
        QAction* action =
            make(SectionDetail::title(section), QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        action->setObjectName(QStringLiteral("section%1Action").arg(SectionDetail::title(section)));
        action->setData(AppState::rawValue(section));
        connect(action, &QAction::triggered, this, [s, section] { s->setSelectedSection(section); });
        m_sections.append(action);
    }

    m_stop = make(tr("Stop Generating"), QKeySequence(Qt::CTRL | Qt::Key_Period));
    m_stop->setObjectName(QStringLiteral("stopGeneratingAction"));
    m_stop->setEnabled(m_state.isStreaming());
    connect(&m_state, &AppState::isStreamingChanged, this,
            [this] { m_stop->setEnabled(m_state.isStreaming()); });
    connect(m_stop, &QAction::triggered, this, [s] {
        if (const auto task = s->streamTask()) {
            task->cancel();
        }
    });

    // Search only ever shows the palette; the quick-ask command toggles its panel.
    m_search = make(tr("Search…"), QKeySequence(Qt::CTRL | Qt::Key_K));
    m_search->setObjectName(QStringLiteral("searchAction"));
    m_toggleQuickAsk =
        make(tr("Toggle Spotlight Composer"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    m_toggleQuickAsk->setObjectName(QStringLiteral("toggleQuickAskAction"));
    // Keyed by the original text; the shipped English translation reads "Check for Updates…".
    m_checkForUpdates = make(tr("アップデートを確認…"), QKeySequence());
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdatesAction"));
    m_checkForUpdates->setEnabled(false);

    m_settings = make(tr("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setObjectName(QStringLiteral("settingsAction"));
    m_settings->setMenuRole(QAction::PreferencesRole);
    m_quit = make(tr("Quit quelm"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setMenuRole(QAction::QuitRole);
    m_openMain = make(tr("Open quelm"), QKeySequence());
    m_openMain->setObjectName(QStringLiteral("openMainWindowAction"));
}

QList<AppState::Section> MenuCommands::menuSections() {
    return {AppState::Section::Chat, AppState::Section::Profile};
}

QAction* MenuCommands::make(const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    // Commands act on the one state whichever window has the focus.
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

void MenuCommands::updateSidebarTitle() {
    m_toggleSidebar->setText(m_sidebarCollapsed.value() ? tr("Show Sidebar") : tr("Hide Sidebar"));
}

void MenuCommands::populate(QMenuBar* bar) const {
    // Each menu is a window of its own, not a child of the bar: as children they would be laid
    // out along with the main window before its first paint, long before anyone opens them,
    // and laying out their items loads every font their texts need (a CJK face among them).
    const auto addMenu = [bar](const QString& title) {
        auto* menu = new QMenu(title);
        connect(bar, &QObject::destroyed, menu, [menu] { delete menu; });
        bar->addMenu(menu);
        return menu;
    };
    QMenu* file = addMenu(tr("&File"));
    file->addAction(m_newChat);
    file->addAction(m_stop);
    file->addSeparator();
    file->addAction(m_checkForUpdates);
    file->addAction(m_settings);
    file->addSeparator();
    file->addAction(m_quit);

    QMenu* view = addMenu(tr("&View"));
    view->addAction(m_toggleSidebar);
    view->addAction(m_focusInput);
    view->addSeparator();
    view->addAction(m_previous);
    view->addAction(m_next);

    QMenu* window = addMenu(tr("&Window"));
    window->addAction(m_search);
    window->addAction(m_toggleQuickAsk);
    window->addSeparator();
    for (QAction* action : m_sections) {
        window->addAction(action);
    }
}

QList<QAction*> MenuCommands::keyedCommands() const {
    QList<QAction*> commands{m_newChat, m_toggleSidebar, m_focusInput, m_previous, m_next};
    commands << m_sections << m_stop << m_search << m_toggleQuickAsk << m_settings << m_quit;
    return commands;
}

void MenuCommands::attachTo(QWidget* window) const {
    // The same actions, not copies: one key is one command in every window, never two that
    // Qt would find ambiguous and run neither of.
    window->addActions(keyedCommands());
}

void MenuCommands::populateTrayMenu(QMenu* menu) const {
    menu->addAction(m_openMain);
    menu->addSeparator();
    menu->addAction(m_newChat);
    menu->addAction(m_stop);
    menu->addSeparator();
    menu->addAction(m_settings);
    menu->addSeparator();
    menu->addAction(m_quit);
}

} // namespace quelm
