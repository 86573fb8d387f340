#include "shell/QuelmApp.h"

#include "appstate/AppState.h"
#include "appstate/Transcript.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/GlobalHotKey.h"
#include "shell/mainwindow/MacRoot.h"
#include "shell/traywindow/MenuBarRoot.h"
#include "shell/traywindow/MenuBarWindow.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/RefreshQuitGuard.h"
#include "service/auth/AuthClient.h"
#include "shell/settings/SettingsView.h"
#include "shell/ShellResources.h"
#include "shell/StateTrace.h"
#include "shell/panels/SearchPaletteController.h"
#include "shell/panels/QuickAskController.h"
#include "shell/updater/UpdaterViewModel.h"
#include "ui/ColourEmojiInstaller.h"
#include "ui/Icons.h"

#include <QDBusConnection>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace quelm {

namespace {

constexpr int kDeferredStartMaxDelayMs = 2000;

} // namespace

QuelmApp::QuelmApp(const ScreenRegistry& screens, std::unique_ptr<AppState> state, QObject* parent)
    : QObject(parent)
    , m_screens(screens)
    , m_state(std::move(state))
    , m_hotKey(new GlobalHotKey([] { return QDBusConnection::sessionBus(); }, this))
    , m_sidebarCollapsed(new PersistedFlag(QStringLiteral("quelm.sidebar.collapsed"), this))
    , m_delegate(new AppDelegate(this))
    , m_commands(new MenuCommands(*m_state, m_screens, *m_sidebarCollapsed, this))
    , m_searchPalette(new SearchPaletteController(this))
    , m_quickAsk(new QuickAskController(m_screens, this)) {
    initShellResources();
    if (AuthClient* auth = m_state->auth()) {
        // An end signal lets the last save of the conversation land first (a quit does so as the
        // state is torn down).
        new RefreshQuitGuard(*auth, this, {},
                             [transcript = QPointer<Transcript>(m_state->transcript())](int signal) {
                                 if (transcript) {
                                     transcript->waitForCacheWrites();
                                 }
                                 RefreshQuitGuard::endProcess(signal);
                             });
    }
    if (StateTrace::enabled()) {
        m_trace = new StateTrace(*m_state, this);
        for (const QAction* action : m_commands->sectionActions()) {
            m_trace->line(QStringLiteral("sectionCommand %1 %2")
                              .arg(action->shortcut().toString(QKeySequence::PortableText).toLower(),
                                   action->data().toString()));
        }
    }
    connect(m_commands->settings(), &QAction::triggered, this, &QuelmApp::showSettings);
    connect(m_commands->openMainWindow(), &QAction::triggered, this, &QuelmApp::showMainWindow);
    connect(m_commands->quit(), &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_commands->search(), &QAction::triggered, m_searchPalette, &SearchPaletteController::show);
    connect(m_commands->toggleQuickAsk(), &QAction::triggered, m_quickAsk, &QuickAskController::toggle);
    // The commands' keys work from every window, also while the main window is closed.
    const auto giveCommands = [commands = m_commands](QWidget* window) { commands->attachTo(window); };
    connect(m_searchPalette, &SearchPaletteController::panelMade, this, giveCommands);
    connect(m_searchPalette, &SearchPaletteController::openInMainWindowRequested, this,
            [this] { showMainWindow(); });
    connect(m_quickAsk, &QuickAskController::panelMade, this, giveCommands);
    connect(m_quickAsk, &QuickAskController::openInMainWindowRequested, this, [this] { showMainWindow(); });
    // The updater is made after the first screen (its bus connection costs start-up time), but a
    // check can be asked for from launch: choosing the item makes the updater at once, and the
    // check runs as soon as the update service is known to be there.
    QAction* checkForUpdates = m_commands->checkForUpdates();
    checkForUpdates->setEnabled(true);
    connect(checkForUpdates, &QAction::triggered, this, [this] {
        startDeferred();
        m_updater->checkForUpdates();
    });
}

void QuelmApp::setColourEmoji(ColourEmojiInstaller* installer) {
    m_colourEmoji = installer;
    if (m_trace && installer) {
        connect(installer, &ColourEmojiInstaller::installed, m_trace,
                [trace = m_trace] { trace->line(QStringLiteral("fonts colour emoji")); });
    }
}

void QuelmApp::watchFirstPage() {
    if (m_deferredStarted || m_firstPage || !m_mainWindow) {
        return;
    }
    const ContentView* content = m_mainWindow->contentView();
    if (content->page() != ContentView::Page::Loading && content->currentPage()) {
        m_firstPage = content->currentPage();
        m_firstPage->installEventFilter(this);
        // The sign-in screen does not show the icon; the other screens may (the assistant's
        // avatar), from their first paint.
        if (content->page() != ContentView::Page::Login) {
            showApplicationIcon();
        }
    }
}

void QuelmApp::showApplicationIcon() {
    if (std::exchange(m_iconShown, true)) {
        return;
    }
    // Rendering the icon is not free: the platform takes it in several sizes (under X11 the
    // picture is rendered at each of them), which the sign-in screen would wait for.
    QApplication::setWindowIcon(appIcon());
}

void QuelmApp::startDeferred() {
    if (std::exchange(m_deferredStarted, true)) {
        return;
    }
    if (m_firstPage) {
        m_firstPage->removeEventFilter(this);
        m_firstPage = nullptr;
    }
    showApplicationIcon();
    if (m_colourEmoji) {
        m_colourEmoji->installWhenReady();
    }
    // The same combination as the menu command: while the grab holds, the X server hands the
    // key to the grab alone, so the two never both fire. Outside X11 it goes through the desktop
    // portal on the session bus, which, like the updater's buses, waits for the first screen.
    m_hotKey->registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [this] { m_quickAsk->toggle(); });
    // Connecting to the buses starts Qt's D-Bus thread and waits for the session bus's greeting.
    m_updater = new UpdaterViewModel(QDBusConnection::systemBus(), QDBusConnection::sessionBus(),
                                     QStringLiteral("quelm"), this);
    QAction* checkForUpdates = m_commands->checkForUpdates();
    const auto follow = [this, checkForUpdates] {
        checkForUpdates->setEnabled(m_updater->canCheckForUpdates());
    };
    connect(m_updater, &UpdaterViewModel::canCheckForUpdatesChanged, checkForUpdates, follow);
    follow();
}

QuelmApp::~QuelmApp() {
    // Windows go before the state they show, each out of its pointer first: this object filters
    // the main window's events while it is destroyed, and must not take the half-destroyed
    // widget for a window then.
    delete std::exchange(m_menuBarWindow, nullptr).data();
    delete std::exchange(m_settings, nullptr).data();
    delete std::exchange(m_mainWindow, nullptr).data();
    delete m_tray;
}

void QuelmApp::start(const QList<QUrl>& launchLinks) {
    m_delegate->openURLs(launchLinks);
    createTray();
    showMainWindow();
}

void QuelmApp::openLinks(const QList<QUrl>& links) {
    showMainWindow();
    m_delegate->openURLs(links);
}

void QuelmApp::showMainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new MacRoot(*m_state, m_screens, *m_hotKey, *m_delegate, *m_commands,
                                   *m_sidebarCollapsed, m_mainFrame);
        if (m_trace) {
            m_trace->watch(m_mainWindow->contentView(), QStringLiteral("main"));
        }
        m_mainWindow->installEventFilter(this);
        // What the first screen does not need waits until it has been painted: the spinner does
        // not count, it shows only while the start-up decides; should it stay up, a moment later.
        connect(m_mainWindow->contentView(), &ContentView::pageChanged, this, &QuelmApp::watchFirstPage);
        // The sign-in screen shows no emoji and is painted without the colour emoji faces; any
        // other screen may, and gets them before its first paint.
        const auto emojiBeforePaint = [this] {
            const ContentView::Page page = m_mainWindow->contentView()->page();
            if (m_colourEmoji && page != ContentView::Page::Loading && page != ContentView::Page::Login) {
                m_colourEmoji->installNow();
            }
        };
        connect(m_mainWindow->contentView(), &ContentView::pageChanged, this, emojiBeforePaint);
        emojiBeforePaint();
        watchFirstPage();
        QTimer::singleShot(kDeferredStartMaxDelayMs, this, &QuelmApp::startDeferred);
    }
    m_mainWindow->show();
    QWidget* window = m_mainWindow->window();
    window->show();
    window->raise();
    window->activateWindow();
}

void QuelmApp::showSettings() {
    if (!m_settings) {
        m_settings = new SettingsView(*m_state, m_screens, [this] { activateApplication(); });
        m_commands->attachTo(m_settings);
    }
    m_settings->showCentredOn(m_mainWindow ? m_mainWindow->window() : nullptr);
}

void QuelmApp::activateApplication() {
    // Brings the application forward without opening a window that is closed.
    if (m_mainWindow && m_mainWindow->isVisible()) {
        m_mainWindow->window()->raise();
        m_mainWindow->window()->activateWindow();
    }
}

bool QuelmApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == m_firstPage) {
        // On the next turn: the rest of the window is painted and flushed by then.
        QTimer::singleShot(0, this, &QuelmApp::startDeferred);
    }
    if (watched == m_mainWindow && event->type() == QEvent::Show && !event->spontaneous()) {
        wireUp();
    }
    return QObject::eventFilter(watched, event);
}

void QuelmApp::wireUp() {
    m_searchPalette->setState(m_state.get());
    m_quickAsk->setState(m_state.get());
}

void QuelmApp::createTray() {
    if (m_tray) {
        return;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fputs("quelm: no system tray here; the menu-bar window is not available and closing the main "
                   "window quits.\n",
                   stderr);
        return;
    }
    qApp->setQuitOnLastWindowClosed(false);
    m_menuBarWindow = new MenuBarWindow(*m_state, m_screens);
    m_commands->attachTo(m_menuBarWindow);
    // The menu-bar symbol, in the desktop's text colour like the panel's other symbols; a
    // mask, so that panels which recolour their icons may do so.
    QIcon symbol = Icons::icon(QStringLiteral("sparkles"), 22, qApp->palette().color(QPalette::WindowText));
    symbol.setIsMask(true);
    m_tray = new QSystemTrayIcon(symbol);
    m_tray->setToolTip(QStringLiteral("quelm"));
    m_trayMenu = std::make_unique<QMenu>();
    m_commands->populateTrayMenu(m_trayMenu.get());
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            m_menuBarWindow->toggle(m_tray->geometry());
        }
    });
    m_tray->show();
}

} // namespace quelm
