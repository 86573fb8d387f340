// The sign-in screen: the button's width rule, the press feedback, the entrance of the
// title block and the one action.

#include "support/AppStateHarness.h"
#include "shell/signin/LoginView.h"
#include "shell/signin/PressableButton.h"
#include "support/TestBrowser.h"
#include "ui/Motion.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScreen>

using namespace quelm;
using namespace quelm::test;

namespace {

// Near-white pixels of a window's area as last painted on its screen.
int whitePixels(QWidget& window, const QRect& area) {
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage().copy(area);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            count += c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
    }
    return count;
}

} // namespace

class TestLoginView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        devService();
        Motion::setScale(0);
    }
    void init() { resetService(); }

    // 32 px side padding: at the minimum width the button is 360 wide, and never wider.
    void buttonWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("minimum width") << 480;
        QTest::newRow("wide window") << 1200;
    }
    void buttonWidth() {
        QFETCH(int, windowWidth);
        Session session;
        auto state = session.makeState();
        LoginView view(*state->session());
        QCOMPARE(view.minimumSize(), QSize(480, 600));
        view.resize(windowWidth, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PressableButton* button = view.signInButton();
        QCOMPARE(button->width(), 360);
        QCOMPARE(button->height(), 52);
        QCOMPARE(button->geometry().center().x(), view.rect().center().x());
        QCOMPARE(button->text(), QStringLiteral("Continue with Google"));
        auto* terms = view.findChild<QLabel*>(QStringLiteral("loginTerms"));
        QCOMPARE(terms->text(), QStringLiteral("By continuing, you agree to quelm's Terms."));
        QCOMPARE(view.height() - terms->geometry().bottom() - 1, 56);
    }

    // The title block is hidden until the screen appears; then it is in place and drawn.
    // Shown again (the compact window reopens after losing the focus, the main window is
    // closed and reopened), the same screen draws its title again.
    void titleIsDrawnEachTimeTheScreenAppears() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter")));
        Session session;
        auto state = session.makeState();
        LoginView view(*state->session());
        view.resize(480, 600);
        auto* title = view.findChild<QLabel*>(QStringLiteral("loginTitle"));
        QCOMPARE(title->text(), QStringLiteral("quelm"));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("loginTagline"))->text(),
                 QStringLiteral("Your AI colleague"));
        QVERIFY(!view.appeared());
        QCOMPARE(view.entranceProgress(), 0.0);
        for (int showing = 1; showing <= 3; ++showing) {
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QVERIFY(view.appeared());
            QCOMPARE(view.entranceProgress(), 1.0);
            // What reached the window, not a fresh rendering: white letters over the dark picture.
            const QRect area(title->mapTo(&view, QPoint(0, 0)), title->size());
            QTRY_VERIFY2(whitePixels(view, area) > 100,
                         qPrintable(QStringLiteral("showing %1").arg(showing)));
            view.hide();
            QVERIFY(!view.appeared());
        }
    }

    // Every appearance plays the entrance from its start.
    void entranceReplaysOnEveryAppearance() {
        Session session;
        auto state = session.makeState();
        LoginView view(*state->session());
        struct MotionOn {
            MotionOn() { Motion::setScale(1); }
            ~MotionOn() { Motion::setScale(0); }
        } motion;
        for (int showing = 1; showing <= 2; ++showing) {
            view.show();
            QVERIFY(view.entranceProgress() < 1.0);
            QTRY_COMPARE(view.entranceProgress(), 1.0);
            view.hide();
        }
    }

    void pressFeedback() {
        Session session;
        auto state = session.makeState();
        LoginView view(*state->session());
        view.show();
        PressableButton* button = view.signInButton();
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->pressProgress(), 1.0);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-5, -5)); // released outside: no sign-in
        QCOMPARE(button->pressProgress(), 0.0);
        runQueuedCalls();
        QCOMPARE(state->session()->authStatus().kind, AuthStatus::Kind::Bootstrapping);
    }

    // The button starts the browser sign-in; the state machine takes it from there.
    void buttonStartsTheBrowserSignIn() {
        TestBrowser browser;
        Session session;
        auto state = session.makeState();
        LoginView view(*state->session());
        view.show();
        QTest::mouseClick(view.signInButton(), Qt::LeftButton);
        QTRY_COMPARE(state->session()->authStatus().kind, AuthStatus::Kind::LoggedIn);
        QCOMPARE(browser.openedUrls().size(), 1);
        QVERIFY(browser.openedUrls().first().path().endsWith(QStringLiteral("/auth/oauth2/authorize")));
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_loginview.moc"
