#include "support/AppSession.h"
#include "support/TestKeyring.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace quelm;
using namespace quelm::test;

// A browser sign-in the user gave up on (the tab closed, the redirect never coming): the wait
// for it ends when the user leaves it (Escape, Cancel, sign-out) or starts another sign-in, its
// listener closes, and nothing of it reaches the session that follows.
class TestSignInEndToEnd : public QObject {
    Q_OBJECT
private slots:
    // Signed out from the settings window while the abandoned sign-in still waits, then signed
    // in afresh: the abandoned sign-in's redirect, arriving late, finds no listener and cannot
    // end the new session.
    void abandonedSignInEndsWithTheNext() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY(session.start());
        const QUrl abandoned = session.beginSignIn();
        QVERIFY2(abandoned.isValid(), qPrintable(session.output()));

        session.key(QStringLiteral("ctrl+comma"));
        QVERIFY(!session.window(QStringLiteral("^Settings$")).isEmpty());
        QVERIFY2(session.press(QStringLiteral("signOutButton")), qPrintable(session.output()));
        QVERIFY2(session.waitForLatest("[StateTrace] main page login"), qPrintable(session.output()));
        QVERIFY2(session.signIn(), qPrintable(session.output().right(2000)));

        QCOMPARE(lateRedirect(abandoned), QNetworkReply::ConnectionRefusedError);
        QCOMPARE(session.latestLine("[StateTrace] authStatus "),
                 QStringLiteral("[StateTrace] authStatus loggedIn"));
        QVERIFY(session.screenshot("signin-after-abandoned.png"));
        session.stop();
    }

    // The wait for a browser that never comes back has a way out: Escape, or Cancel under the
    // spinner (which has the keyboard), ends it, closes its listener and brings the sign-in
    // screen back, from which signing in works as before.
    void signInWaitIsLeft_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Cancel from the keyboard") << "space";
        QTest::newRow("Cancel clicked") << "click";
    }
    void signInWaitIsLeft() {
        QFETCH(QString, how);
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY(session.start());
        const QUrl abandoned = session.beginSignIn();
        QVERIFY2(abandoned.isValid(), qPrintable(session.output()));
        QVERIFY2(session.waitForLatest("[StateTrace] focus cancelSignInButton"),
                 qPrintable(session.output().right(2000)));
        if (how == "click") {
            QVERIFY(session.screenshot("signin-waiting.png"));
            QVERIFY2(session.clickButton(QStringLiteral("cancelSignInButton")), qPrintable(session.output()));
        } else {
            session.key(how);
        }
        QVERIFY2(session.waitForLatest("[StateTrace] authStatus loggedOut"), qPrintable(session.output()));
        QVERIFY2(session.waitForLatest("[StateTrace] main page login"), qPrintable(session.output()));
        QCOMPARE(lateRedirect(abandoned), QNetworkReply::ConnectionRefusedError);
        QVERIFY2(session.signIn(), qPrintable(session.output().right(2000)));
        session.stop();
    }

    // A start while the keyring is locked, its owner not unlocking it, shows the sign-in screen
    // but forgets nothing: once the keyring is unlocked, the next start is signed in with the
    // stored token, without the browser.
    void lockedKeyringAtStartKeepsTheSignIn() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY2(session.startSignedIn(), qPrintable(session.log()));
        session.stop();

        QVERIFY(TestKeyring::lock());
        const auto unlock = qScopeGuard([] { TestKeyring::unlock(); });
        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] main page login"), qPrintable(session.log()));
        QVERIFY(session.screenshot("signin-keyring-locked.png"));
        session.stop();

        QVERIFY(TestKeyring::unlock());
        session.service().clearLog();
        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] authStatus loggedIn"), qPrintable(session.log()));
        QVERIFY(session.waitForLine("[StateTrace] main page shell"));
        QCOMPARE(session.service().requests("GET", "/auth/oauth2/authorize").size(), size_t(0));
        session.stop();
    }

    // Where nothing can open a browser (no xdg-open, no browser installed), signing in says so
    // as a failure of this computer, not of the service.
    void signInWithoutABrowserSaysSo() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        const QTemporaryDir emptyPath;
        session.environment().insert("PATH", emptyPath.path());
        session.environment().remove("BROWSER");
        session.environment().remove("DEFAULT_BROWSER");
        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] main page login"), qPrintable(session.log()));
        const QString main = session.mainWindow();
        const QSize size = session.windowSize(main);
        QVERIFY(!size.isEmpty());
        QVERIFY(session.screenshot("signin-before-no-browser.png"));
        session.click(main, size.width() / 2, size.height() - 110);
        QVERIFY2(session.waitForLine("[StateTrace] authStatus error"), qPrintable(session.log()));
        QCOMPARE(session.latestLine("[StateTrace] authError "),
                 QStringLiteral("[StateTrace] authError Could not open the default browser."));
        QVERIFY(session.screenshot("signin-no-browser.png"));
        session.stop();
    }

    // Where xdg-open is there but finds no browser to hand the page to (a desktop without one,
    // "no method available"), signing in says the browser could not be opened instead of waiting
    // under the spinner, and Try again signs in once the desktop has one.
    void signInWhereXdgOpenFindsNoBrowser() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        const QString xdgOpen = session.homePath() + "/bin/xdg-open";
        QFile harnessScript(xdgOpen);
        QVERIFY(harnessScript.open(QIODevice::ReadOnly));
        const QByteArray working = harnessScript.readAll();
        const auto writeScript = [&](const QByteArray& text) {
            QFile file(xdgOpen);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
        };
        QVERIFY(writeScript("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"));

        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] main page login"), qPrintable(session.log()));
        QVERIFY2(session.clickButton(QStringLiteral("signInButton")), qPrintable(session.log()));
        QVERIFY2(session.waitForLine("[StateTrace] authStatus error"), qPrintable(session.log()));
        QCOMPARE(session.latestLine("[StateTrace] authError "),
                 QStringLiteral("[StateTrace] authError Could not open the default browser."));
        QVERIFY(session.screenshot("signin-xdg-open-without-browser.png"));

        QVERIFY(writeScript(working));
        QVERIFY2(session.clickButton(QStringLiteral("tryAgainButton")), qPrintable(session.log()));
        QByteArray authorize;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QFile opened(session.homePath() + "/bin/opened.txt");
                         authorize = opened.open(QIODevice::ReadOnly) ? opened.readAll().trimmed() : QByteArray();
                         return !authorize.isEmpty();
                     },
                     patience(20000)),
                 qPrintable(session.log()));
        session.browser().openUrl(QUrl::fromEncoded(authorize));
        QVERIFY2(session.waitForLine("[StateTrace] authStatus loggedIn"), qPrintable(session.log()));
        session.stop();
    }

    // The sign-in screen shows no emoji: it is painted before the interface font's faces cut for
    // colour emoji are registered, which come after it. A start that opens on the chat (signed
    // in from the keychain) has them before that screen's first paint.
    void colourEmojiFacesAfterTheSignInScreen() {
        if (AppSession::run(QStringLiteral("fc-list"), {QStringLiteral("Noto Color Emoji")}).trimmed().isEmpty()) {
            QSKIP("no colour emoji font on this system");
        }
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        const QString fonts = QStringLiteral("[StateTrace] fonts colour emoji");
        QVERIFY(session.start());
        QVERIFY2(session.waitForLine(fonts), qPrintable(session.log()));
        QString out = session.output();
        const qsizetype signInPainted = out.indexOf(QStringLiteral("[StateTrace] main painted login"));
        QVERIFY2(signInPainted >= 0 && signInPainted < out.indexOf(fonts), qPrintable(out));

        QVERIFY2(session.signIn(), qPrintable(session.log()));
        session.stop();
        QVERIFY(session.start());
        QVERIFY2(!session.latestLine(QStringLiteral("[StateTrace] main painted shell")).isEmpty(),
                 qPrintable(session.log()));
        out = session.output();
        const qsizetype installed = out.indexOf(fonts);
        QVERIFY2(installed >= 0 && installed < out.indexOf(QStringLiteral("[StateTrace] main painted shell")),
                 qPrintable(out));
        session.stop();
    }

private:
    // What the abandoned attempt's browser tab would send if it came back after all: its
    // redirect, refused by the user. The network error of the request.
    static QNetworkReply::NetworkError lateRedirect(const QUrl& authorize) {
        const QUrlQuery query(authorize);
        QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        answer.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state")));
        redirect.setQuery(answer);
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(redirect)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(patience(20000))) {
            return QNetworkReply::TimeoutError;
        }
        return reply->error();
    }
};

QTEST_GUILESS_MAIN(TestSignInEndToEnd)
#include "tst_signin_e2e.moc"
