// The application's roots: link delivery through the delegate, the menu-bar window's
// content, the start-up sign-in started by whichever root shows first, and the app object.

#include "appstate/AppStateHarness.h"
#include "shell/AppDelegate.h"
#include "shell/ContentView.h"
#include "shell/GlobalHotKey.h"
#include "shell/mainwindow/MacRoot.h"
#include "shell/traywindow/MenuBarRoot.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/QuelmApp.h"
#include "support/TestBrowser.h"
#include "ui/Motion.h"
#include "workspace/store/ProfileStore.h"

#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

class TestAppRoots : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        devService();
        Motion::setScale(0);
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }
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
        QCOMPARE(state->inputDraft(), QStringLiteral("two"));

        delegate.openURLs({QUrl("quelm://new?text=three")});
        QTRY_COMPARE(state->inputDraft(), QStringLiteral("three"));
    }

    // The menu-bar window shows the chat screen only while signed in; otherwise the same
    // pages as the main window.
    void menuBarRootByState() {
        Session session;
        auto state = session.makeState();
        MenuBarRoot root(*state);
        root.show();
        QVERIFY(!root.showsChat());
        auto* content = qobject_cast<ContentView*>(root.currentPage());
        QVERIFY(content);
        QTRY_COMPARE(content->page(), ContentView::Page::Login); // its start-up found no session

        runTask(state->signIn());
        QVERIFY(root.showsChat());
        QCOMPARE(root.currentPage()->objectName(), QStringLiteral("chatScreen"));
        QVERIFY(root.findChildren<ContentView*>().isEmpty());
        // The menu-bar window never builds the split view, so it loads no profile.
        waitForRequestsSent(devService());
        QVERIFY(!state->profile()->isLoading());
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(0));

        runTask(state->signOut());
        QVERIFY(!root.showsChat());
        QCOMPARE(qobject_cast<ContentView*>(root.currentPage())->page(), ContentView::Page::Login);
    }

    // Whichever root shows first starts the start-up sign-in; the other one's start
    // returns at once.
    void startupRunsOnce() {
        Session session;
        session.storeSession();
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        MenuCommands commands(*state, flag);
        GlobalHotKey hotKey;
        AppDelegate delegate;
        MenuBarRoot menuBar(*state);
        MacRoot main(*state, hotKey, delegate, commands, flag);
        menuBar.show();
        main.show();
        QTRY_VERIFY(state->authStatus().isLoggedIn());
        QTRY_VERIFY(!state->profile()->isLoading());
        QCOMPARE(devService().requests("POST", "/auth/oauth2/token").size(), size_t(1));
        QCOMPARE(main.contentView()->page(), ContentView::Page::Shell);
        QVERIFY(menuBar.showsChat());
    }

    // A link from the command line is followed once the main window has started the
    // start-up sign-in, after the cached conversation was restored.
    void launchLinkFollowedAfterStartupBegan() {
        Session session;
        auto state = session.makeState();
        AppState* raw = state.get();
        QuelmApp app(std::move(state));
        app.start({QUrl("quelm://new?text=hello")});
        QVERIFY(app.mainWindow());
        QVERIFY(app.mainWindow()->isVisible());
        QTRY_COMPARE(raw->inputDraft(), QStringLiteral("hello"));
        QVERIFY(raw->didBootstrap());
        QTRY_COMPARE(raw->authStatus().kind, AppState::AuthStatus::Kind::LoggedOut);

        // A later start's link: followed, the main window comes forward.
        app.mainWindow()->hide();
        app.openLinks({QUrl("quelm://new?text=again")});
        QVERIFY(app.mainWindow()->isVisible());
        QTRY_COMPARE(raw->inputDraft(), QStringLiteral("again"));

        QStringList menus;
        for (QAction* action : app.mainWindow()->menuBar()->actions()) {
            menus << action->text();
        }
        QCOMPARE(menus, (QStringList{"&File", "&View", "&Window"}));
        QCOMPARE(app.mainWindow()->windowTitle(), QStringLiteral("quelm"));
    }

    void settingsWindowOpensOnce() {
        Session session;
        QuelmApp app(session.makeState());
        app.commands().settings()->trigger();
        QVERIFY(app.settingsWindow());
        QVERIFY(app.settingsWindow()->isVisible());
        QPointer<SettingsView> first = app.settingsWindow();
        app.settingsWindow()->close();
        app.showSettings();
        QCOMPARE(app.settingsWindow(), first.data());
        QVERIFY(first->isVisible());
    }

private:
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestBrowser> m_browser;
};

QTEST_MAIN(TestAppRoots)
#include "tst_approots.moc"
