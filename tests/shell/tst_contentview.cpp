// The root view by sign-in state: the page for every case, the error text, "Try again",
// and the profile load of the signed-in split view.

#include "support/AppStateHarness.h"
#include "service/auth/AuthClient.h"
#include "shell/ContentView.h"
#include "shell/ErrorView.h"
#include "shell/mainwindow/MacShell.h"
#include "support/TestBrowser.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "stores/workspace/ProfileStore.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

using Kind = AuthStatus::Kind;

void setSignInPage(const char* mode) {
    devService().withState([mode](dev::DevState& s) { s.extras["auth"] = QJsonObject{{"redirect", mode}}; });
}

// The split view's profile load must end before its state goes (the store outlives nothing).
void settleProfileLoad(AppState& state, size_t loads = 1) {
    QTRY_VERIFY(devService().requests("GET", "/v1/me/profile").size() >= loads);
    QTRY_VERIFY(!state.profile()->isLoading());
}

} // namespace

Q_DECLARE_METATYPE(ContentView::Page)

class TestContentView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        devService();
        Motion::setScale(0);
    }
    void init() {
        resetService();
        m_browser = std::make_unique<TestBrowser>();
        m_screens = std::make_unique<TestScreens>();
    }
    void cleanup() {
        m_screens.reset();
        m_browser.reset();
    }

    void pageFollowsAuthStatus_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ContentView::Page>("page");
        QTest::addColumn<QString>("objectName");
        QTest::newRow("bootstrapping") << Kind::Bootstrapping << ContentView::Page::Loading << "loadingView";
        QTest::newRow("loggedOut") << Kind::LoggedOut << ContentView::Page::Login << "loginView";
        QTest::newRow("authenticating")
            << Kind::Authenticating << ContentView::Page::Loading << "loadingView";
        QTest::newRow("error") << Kind::Error << ContentView::Page::Error << "errorView";
        QTest::newRow("loggedIn") << Kind::LoggedIn << ContentView::Page::Shell << "macShell";
    }
    void pageFollowsAuthStatus() {
        QFETCH(Kind, kind);
        QFETCH(ContentView::Page, page);
        QFETCH(QString, objectName);

        Session session;
        auto state = session.makeState();
        ContentView view(*state, m_screens->registry);
        view.resize(900, 700);
        view.show();
        std::optional<Started> signIn;
        switch (kind) {
        case Kind::Bootstrapping:
            break;
        case Kind::LoggedOut:
            runTask(state->session()->bootstrap(CancelToken()));
            break;
        case Kind::Authenticating:
            setSignInPage("never"); // the browser never comes back: the short wait ends the sign-in
            state->auth()->setRedirectWait(std::chrono::milliseconds(300));
            signIn = start(state->session()->signIn());
            break;
        case Kind::Error:
            setSignInPage("deny");
            runTask(state->session()->signIn());
            break;
        case Kind::LoggedIn:
            runTask(state->session()->signIn());
            break;
        }
        QCOMPARE(state->session()->authStatus().kind, kind);
        QCOMPARE(view.page(), page);
        QVERIFY(view.currentPage());
        QCOMPARE(view.currentPage()->objectName(), objectName);
        // Exactly one page exists at a time.
        QCOMPARE(view.findChildren<QWidget*>(objectName, Qt::FindDirectChildrenOnly).size(), 1);
        if (page == ContentView::Page::Loading) {
            auto* text = view.findChild<QLabel*>(QStringLiteral("loadingText"));
            QVERIFY(text);
            QCOMPARE(text->text(), QStringLiteral("Loading…"));
            // Only the browser sign-in can be given up.
            auto* cancel = view.findChild<QAbstractButton*>(QStringLiteral("cancelSignInButton"));
            QVERIFY(cancel);
            QCOMPARE(cancel->isVisible(), kind == Kind::Authenticating);
        }
        if (signIn) {
            QTRY_VERIFY(signIn->isDone());
            QCOMPARE(view.page(), ContentView::Page::Error);
        }
        if (page == ContentView::Page::Shell) {
            settleProfileLoad(*state);
        }
    }

    // Cancel under the spinner, or Escape, ends a browser sign-in that waits for its redirect
    // and brings the sign-in screen back.
    void cancelEndsTheSignIn_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelEndsTheSignIn() {
        QFETCH(bool, escape);
        Session session;
        TestBrowser browser;
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        ContentView view(*state, m_screens->registry);
        view.resize(900, 700);
        view.show();
        setSignInPage("never");
        Started signIn = start(state->session()->signIn());
        QTRY_COMPARE(devService().requests("GET", "/auth/oauth2/authorize").size(), size_t(1));
        QCOMPARE(view.page(), ContentView::Page::Loading);
        auto* cancel = view.findChild<QAbstractButton*>(QStringLiteral("cancelSignInButton"));
        QVERIFY(cancel && cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(!cancel->accessibleName().isEmpty());
        QCOMPARE(cancel->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        if (escape) {
            QVERIFY(QTest::qWaitForWindowActive(&view));
            QTest::keyClick(view.focusWidget() ? view.focusWidget() : &view, Qt::Key_Escape);
        } else {
            cancel->click();
        }
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QCOMPARE(view.page(), ContentView::Page::Login);
        QTRY_VERIFY(signIn.isDone());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QVERIFY(!session.storedToken());
    }

    // The error page shows the stored description verbatim, wrapped within 320 px.
    void errorTextIsShownVerbatim() {
        Session session;
        auto state = session.makeState();
        ContentView view(*state, m_screens->registry);
        view.show();
        setSignInPage("deny");
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::Error);
        auto* message = view.findChild<QLabel*>(QStringLiteral("errorMessage"));
        QVERIFY(message);
        QVERIFY(!state->session()->authStatus().message.isEmpty());
        QCOMPARE(message->text(), state->session()->authStatus().message);
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(message->wordWrap());
        QCOMPARE(message->width(), 320);
        auto* button = view.findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Try again"));
    }

    // However long the message, the view fits the compact window (380 × 480 at least) and
    // "Try again" stays in view; a message taller than its room scrolls.
    void errorMessageStaysWithinTheView_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one line") << "Timed out waiting for the sign-in redirect." << false;
        QTest::newRow("a service's error page")
            << "HTTP 503: <!doctype html><html><body>" +
                   QStringLiteral("<p>The service is temporarily unavailable.</p>\n").repeated(120) +
                   "</body></html>"
            << true;
        QTest::newRow("a word wider than the box")
            << "Could not reach "
               "http://127.0.0.1:8123/auth/oauth2/token?client_id=quelm&grant_type=refresh_token"
            << false;
    }
    void errorMessageStaysWithinTheView() {
        QFETCH(QString, message);
        QFETCH(bool, scrolls);
        ErrorView view(message);
        QVERIFY(view.minimumSizeHint().width() <= 380);
        QVERIFY(view.minimumSizeHint().height() <= 480);
        view.resize(380, 480);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect button(view.tryAgainButton()->mapTo(&view, QPoint(0, 0)), view.tryAgainButton()->size());
        QVERIFY(view.rect().contains(button));
        QCOMPARE(view.message(), message);
        auto* label = view.findChild<QLabel*>(QStringLiteral("errorMessage"));
        QCOMPARE(view.messageArea()->verticalScrollBar()->maximum() > 0, scrolls);
        // No word is cut off at the box's edge: the text needs no more width than it has.
        QVERIFY(label->minimumSizeHint().width() <= view.messageArea()->viewport()->width());
        // The box is a Tab stop only while it has something to scroll.
        QCOMPARE(view.messageArea()->focusPolicy(), scrolls ? Qt::StrongFocus : Qt::NoFocus);
        if (!scrolls) {
            // All of a short message shows, at the full width.
            QCOMPARE(label->width(), 320);
            QVERIFY(view.messageArea()->viewport()->height() >= label->height());
        }
    }

    // "Try again" retries what failed: the browser sign-in again after it failed, the
    // start-up sign-in when that failed with a refresh token still stored.
    void tryAgainRetriesWhatFailed_data() {
        QTest::addColumn<bool>("startupFailed");
        QTest::newRow("browser sign-in failed") << false;
        QTest::newRow("start-up failed, token kept") << true;
    }
    void tryAgainRetriesWhatFailed() {
        QFETCH(bool, startupFailed);
        Session session;
        auto state = session.makeState();
        ContentView view(*state, m_screens->registry);
        view.show();
        if (startupFailed) {
            session.storeSession();
            devService().script("POST", "/auth/oauth2/token",
                                plainAnswer(500, "{\"error\":\"server_error\"}", 1));
            runTask(state->session()->bootstrap(CancelToken()));
            QVERIFY(session.storedToken());
        } else {
            setSignInPage("deny");
            runTask(state->session()->signIn());
        }
        QCOMPARE(view.page(), ContentView::Page::Error);
        setSignInPage("approve");
        const int opened = int(m_browser->openedUrls().size());
        const size_t tokenRequests = devService().requests("POST", "/auth/oauth2/token").size();

        // The page has the keyboard on "Try again": Return presses it.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto* tryAgain = view.findChild<QPushButton*>(QStringLiteral("tryAgainButton"));
        QTRY_COMPARE(QApplication::focusWidget(), tryAgain);
        QTest::keyClick(tryAgain, Qt::Key_Return);
        QTRY_COMPARE(view.page(), ContentView::Page::Shell);
        QCOMPARE(int(m_browser->openedUrls().size()), startupFailed ? opened : opened + 1);
        const auto requests = devService().requests("POST", "/auth/oauth2/token");
        QCOMPARE(requests.size(), tokenRequests + 1);
        const std::string grant =
            startupFailed ? "grant_type=refresh_token" : "grant_type=authorization_code";
        QVERIFY2(requests.back().body.find(grant) != std::string::npos, "unexpected grant");
        settleProfileLoad(*state);
    }

    // The split view loads the profile when it is shown; another write of the same case
    // keeps the page (and starts no second load).
    void signedInPageLoadsProfileOnce() {
        Session session;
        auto state = session.makeState();
        ContentView view(*state, m_screens->registry);
        view.show();
        runTask(state->session()->signIn());
        QCOMPARE(view.page(), ContentView::Page::Shell);
        QWidget* shell = view.currentPage();
        settleProfileLoad(*state);
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(1));

        QSignalSpy pages(&view, &ContentView::pageChanged);
        QSignalSpy loading(state->profile(), &Store::isLoadingChanged);
        const Me me = *state->session()->authStatus().me;
        state->session()->setLoggedIn(me);
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QCOMPARE(view.currentPage(), shell);
        QCOMPARE(pages.count(), 0);
        waitForRequestsSent(devService());
        QCOMPARE(loading.count(), 0);
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(1));

        // Hiding and showing the window again is showing the split view again.
        view.hide();
        view.show();
        settleProfileLoad(*state, 2);
        QCOMPARE(devService().requests("GET", "/v1/me/profile").size(), size_t(2));
    }

    // Leaving the signed-in case discards the split view and everything in it.
    void signOutReplacesTheSplitView() {
        Session session;
        auto state = session.makeState();
        ContentView view(*state, m_screens->registry);
        view.show();
        runTask(state->session()->signIn());
        QPointer<QWidget> shell = view.currentPage();
        settleProfileLoad(*state);
        runTask(state->session()->signOut());
        QCOMPARE(view.page(), ContentView::Page::Login);
        QTRY_VERIFY(shell.isNull());
    }

private:
    std::unique_ptr<TestBrowser> m_browser;
    std::unique_ptr<TestScreens> m_screens;
};

QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
