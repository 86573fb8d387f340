// The application's roots: link delivery through the delegate, the menu-bar window's
// content, the start-up sign-in started by whichever root shows first, and the app object.

#include "support/AppStateHarness.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/GlobalHotKey.h"
#include "shell/mainwindow/MacRoot.h"
#include "shell/traywindow/MenuBarRoot.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/QuelmApp.h"
#include "shell/panels/SearchPaletteController.h"
#include "shell/panels/QuickAskController.h"
#include "support/TestBrowser.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "stores/workspace/ProfileStore.h"
#include "support/ScreenTestSetup.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

// The main window's and the menu-bar window's roots over one state, as the application makes them.
struct BothRoots {
    explicit BothRoots(AppState& state)
        : commands(state, screens.registry, flag)
        , menuBar(state, screens.registry)
        , main(state, screens.registry, hotKey, delegate, commands, flag) {}

    PersistedFlag flag{QStringLiteral("quelm.sidebar.collapsed")};
    TestScreens screens;
    MenuCommands commands;
    GlobalHotKey hotKey;
    AppDelegate delegate;
    MenuBarRoot menuBar;
    MacRoot main;
};

// The next GET /v1/me never answers: the start-up sign-in waits on it until cancelled.
void stallNextMe() {
    auto slow = plainAnswer(200, "");
    slow.stall = true;
    slow.times = 1;
    devService().script("GET", "/v1/me", slow);
}

} // namespace

class TestAppRoots : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        resetService();
        m_browser = std::make_unique<TestBrowser>();
    }
    void cleanup() { m_browser.reset(); }

    // Links that arrive before a window has handed over the state wait for it, then go
    // out one task each, in order.
    void linksWaitForTheState() {
        Session session;
        auto state = session.makeState();
        AppDelegate delegate;
        delegate.openURLs({QUrl("quelm://new?text=one"), QUrl("quelm://new?text=two")});
        QCOMPARE(delegate.pendingCount(), 2);
        runQueuedCalls();
        QCOMPARE(delegate.pendingCount(), 2);
        QCOMPARE(state->inputDraft(), QString());

        QSignalSpy drafts(state.get(), &AppState::inputDraftChanged);
        delegate.setAppState(state.get());
        QCOMPARE(delegate.pendingCount(), 0);
        QTRY_COMPARE(state->focusInputRequest(), 2);
        QCOMPARE(drafts.count(), 2);
        // Each link's text goes after what the composer holds.
        QCOMPARE(state->inputDraft(), QStringLiteral("one\n\ntwo"));

        delegate.openURLs({QUrl("quelm://new?text=three")});
        QTRY_COMPARE(state->inputDraft(), QStringLiteral("one\n\ntwo\n\nthree"));
    }

    // The menu-bar window shows the chat screen only while signed in; otherwise the same
    // pages as the main window.
    void menuBarRootByState() {
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        MenuBarRoot root(*state, screens.registry);
        root.show();
        QVERIFY(!root.showsChat());
        auto* content = qobject_cast<ContentView*>(root.currentPage());
        QVERIFY(content);
        QTRY_COMPARE(content->page(), ContentView::Page::Login); // its start-up found no session

        runTask(state->session()->signIn());
        QVERIFY(root.showsChat());
        QCOMPARE(root.currentPage()->objectName(), QStringLiteral("chatScreen"));
        QVERIFY(root.findChildren<ContentView*>().isEmpty());
        // The menu-bar window never builds the split view, so it loads no profile.
        waitForRequestsSent(devService());
        QVERIFY(!state->profile()->isLoading());
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(0));

        runTask(state->session()->signOut());
        QVERIFY(!root.showsChat());
        QCOMPARE(qobject_cast<ContentView*>(root.currentPage())->page(), ContentView::Page::Login);
    }

    // Whichever root shows first starts the start-up sign-in; the other one's start
    // returns at once.
    void startupRunsOnce() {
        Session session;
        session.storeSession();
        auto state = session.makeState();
        BothRoots roots(*state);
        MenuBarRoot& menuBar = roots.menuBar;
        MacRoot& main = roots.main;
        menuBar.show();
        main.show();
        QTRY_VERIFY(state->session()->authStatus().isLoggedIn());
        QTRY_VERIFY(!state->profile()->isLoading());
        QCOMPARE(devService().requests("POST", "/auth/oauth2/token").size(), size_t(1));
        QCOMPARE(main.contentView()->page(), ContentView::Page::Shell);
        QVERIFY(menuBar.showsChat());
    }

    // When the store knows it holds no token, the start-up is decided as the window shows, so its
    // first paint is the sign-in screen; a spinner only when there is something to wait for.
    void firstPageBeforeAnyPaint_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("keychainFails");
        QTest::addColumn<ContentView::Page>("firstPage");
        QTest::addColumn<ContentView::Page>("settledPage");
        QTest::newRow("nothing stored")
            << false << false << ContentView::Page::Login << ContentView::Page::Login;
        QTest::newRow("a token stored")
            << true << false << ContentView::Page::Loading << ContentView::Page::Shell;
        QTest::newRow("keychain cannot be read")
            << false << true << ContentView::Page::Loading << ContentView::Page::Login;
    }
    void firstPageBeforeAnyPaint() {
        QFETCH(bool, stored);
        QFETCH(bool, keychainFails);
        QFETCH(ContentView::Page, firstPage);
        QFETCH(ContentView::Page, settledPage);
        Session session;
        if (stored) {
            session.storeSession();
        }
        if (keychainFails) {
            session.tokens->failWith(MemoryTokenStore::Operation::Read, 2);
        }
        auto state = session.makeState();
        BothRoots roots(*state);
        roots.main.show();
        QCOMPARE(roots.main.contentView()->page(), firstPage);
        QTRY_COMPARE(roots.main.contentView()->page(), settledPage);
        QTRY_VERIFY(state->session()->didBootstrap());
    }

    // The window that began the start-up sign-in hides while it waits (the compact window
    // loses the focus, the main window closes); the other root, still showing, starts it
    // again instead of waiting on it for ever.
    void startupCancelledByAHiddenRootRunsAgain_data() {
        QTest::addColumn<bool>("compactWindowFirst");
        QTest::newRow("compact window began it and hides") << true;
        QTest::newRow("main window began it and hides") << false;
    }
    void startupCancelledByAHiddenRootRunsAgain() {
        QFETCH(bool, compactWindowFirst);
        Session session;
        session.storeSession();
        stallNextMe();
        auto state = session.makeState();
        BothRoots roots(*state);
        MenuBarRoot& menuBar = roots.menuBar;
        MacRoot& main = roots.main;
        QWidget* first = compactWindowFirst ? static_cast<QWidget*>(&menuBar) : &main;
        QWidget* second = compactWindowFirst ? static_cast<QWidget*>(&main) : &menuBar;

        first->show();
        QTRY_COMPARE(devService().requests("GET", "/v1/me").size(), size_t(1));
        second->show();
        first->hide();
        QTRY_VERIFY(state->session()->authStatus().isLoggedIn());
        QTRY_VERIFY(!state->profile()->isLoading());
        // Started again exactly once.
        QCOMPARE(devService().requests("POST", "/auth/oauth2/token").size(), size_t(2));
        QCOMPARE(devService().requests("GET", "/v1/me").size(), size_t(2));
        QVERIFY(state->session()->didBootstrap());
        if (compactWindowFirst) {
            QCOMPARE(main.contentView()->page(), ContentView::Page::Shell);
        } else {
            QVERIFY(menuBar.showsChat());
        }
    }

    // A hidden root leaves a cancelled start-up alone: the next root to show starts it.
    void startupCancelledWithNoRootShowingWaits() {
        Session session;
        session.storeSession();
        stallNextMe();
        auto state = session.makeState();
        TestScreens screens;
        MenuBarRoot menuBar(*state, screens.registry);
        menuBar.show();
        QTRY_COMPARE(devService().requests("GET", "/v1/me").size(), size_t(1));
        menuBar.hide();
        QTRY_VERIFY(!state->session()->didBootstrap());
        // A start would be queued by now, and would set the flag as its first step.
        QCoreApplication::processEvents();
        QVERIFY(!state->session()->didBootstrap());
        QCOMPARE(state->session()->authStatus().kind, AuthStatus::Kind::Bootstrapping);
        QCOMPARE(devService().requests("GET", "/v1/me").size(), size_t(1));
        menuBar.show();
        QTRY_VERIFY(menuBar.showsChat());
    }

    // A link from the command line is followed once the main window has started the
    // start-up sign-in, after the cached conversation was restored.
    void launchLinkFollowedAfterStartupBegan() {
        Session session;
        auto state = session.makeState();
        AppState* raw = state.get();
        TestScreens screens;
        QuelmApp app(screens.registry, std::move(state));
        app.start({QUrl("quelm://new?text=hello")});
        QVERIFY(app.mainWindow());
        QVERIFY(app.mainWindow()->isVisible());
        QTRY_COMPARE(raw->inputDraft(), QStringLiteral("hello"));
        QVERIFY(raw->session()->didBootstrap());
        QTRY_COMPARE(raw->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);

        // A later start's link: followed, the main window comes forward.
        app.mainWindow()->hide();
        app.openLinks({QUrl("quelm://new?text=again")});
        QVERIFY(app.mainWindow()->isVisible());
        QTRY_COMPARE(raw->inputDraft(), QStringLiteral("hello\n\nagain"));

        QStringList menus;
        for (QAction* action : app.mainWindow()->menuBar()->actions()) {
            menus << action->text();
        }
        QCOMPARE(menus, (QStringList{"&File", "&View", "&Window"}));
        QCOMPARE(app.mainWindow()->windowTitle(), QStringLiteral("quelm"));
    }

    void settingsWindowOpensOnce() {
        Session session;
        TestScreens screens;
        QuelmApp app(screens.registry, session.makeState());
        app.commands().settings()->trigger();
        QVERIFY(app.settingsWindow());
        QVERIFY(app.settingsWindow()->isVisible());
        QPointer<SettingsView> first = app.settingsWindow();
        app.settingsWindow()->close();
        app.showSettings();
        QCOMPARE(app.settingsWindow(), first.data());
        QVERIFY(first->isVisible());
    }

    // With the main window closed, the commands' keys work from the application's other windows.
    void commandKeysWithoutTheMainWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("quick-ask panel") << "quick ask";
        QTest::newRow("search palette") << "palette";
        QTest::newRow("settings window") << "settings";
    }

    void commandKeysWithoutTheMainWindow() {
        QFETCH(QString, window);
        Session session;
        TestScreens screens;
        screens.registry.add(AppState::Section::Profile,
                             [](AppState&, QWidget* parent) { return new QWidget(parent); });
        screens.registry.setQuickAsk([](AppState&, std::function<void()>, std::function<void()>,
                                        QWidget* parent) { return new QLineEdit(parent); });
        QuelmApp app(screens.registry, session.makeState());
        app.start();
        QVERIFY(app.mainWindow()->isVisible());
        QWidget* target = nullptr;
        if (window == "quick ask") {
            app.commands().toggleQuickAsk()->trigger();
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (shown->objectName() == QLatin1String("quickAskPanel")) {
                    target = shown;
                }
            }
        } else if (window == "palette") {
            app.searchPalette().show();
            target = app.searchPalette().panel();
        } else {
            app.showSettings();
            target = app.settingsWindow();
        }
        QVERIFY(target);
        app.mainWindow()->window()->hide();
        QVERIFY(!app.mainWindow()->isVisible());

        MenuCommands& commands = app.commands();
        commands.stopGenerating()->setEnabled(true);
        const QList<std::pair<QKeySequence, QAction*>> keys{
            {QKeySequence("Ctrl+2"), commands.sectionActions().value(1)},
            {QKeySequence("Ctrl+L"), commands.focusInput()},
            {QKeySequence("Ctrl+["), commands.previousConversation()},
            {QKeySequence("Ctrl+]"), commands.nextConversation()},
            {QKeySequence("Ctrl+."), commands.stopGenerating()},
            {QKeySequence("Ctrl+K"), commands.search()},
        };
        for (const auto& [key, action] : keys) {
            QVERIFY(action);
            target->show();
            target->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(target));
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::keySequence(target, key);
            QVERIFY2(triggered.count() == 1, qPrintable(key.toString()));
        }
        QCOMPARE(app.state().selectedSection(), AppState::Section::Profile);
        QVERIFY(app.searchPalette().panel() && app.searchPalette().panel()->isVisible());
    }

private:
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestBrowser> m_browser;
};

QTEST_MAIN(TestAppRoots)
#include "tst_approots.moc"
