// What a new user meets running the demo: quitting and starting again against a restarted
// development service comes back signed in; a long link wraps inside its bubble; the compact
// window opened from the tray lies wholly on the screen; a question put to the quick-ask panel
// before signing in waits there, said so, and goes once signed in.

#include "support/AppSession.h"
#include "support/DesktopProgram.h"

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

class TestNewUserE2E : public QObject {
    Q_OBJECT
private slots:
    // The development service keeps what it issued in its state file: the app started again
    // against a restarted service on the same address shows the signed-in window at once.
    void restartStaysSignedIn() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        const QString stateFile = QDir(session.homePath()).filePath("devservice-state.json");
        session.service().keepStateIn(stateFile.toStdString());
        const int port = session.service().port();

        QVERIFY(session.startSignedIn());
        // A link longer than the bubble is wide: it wraps inside the bubble.
        // No hyphen or slash for a long stretch: it can only break inside the word.
        const QString link = QStringLiteral("https://example.org/releases/") +
                             QStringLiteral("abcdefghij0123456789").repeated(7) + QStringLiteral("/notes");
        session.key("ctrl+l");
        session.type(link);
        session.key("Return");
        QVERIFY(session.waitForLine("[StateTrace] appended user " + link));
        QVERIFY(session.waitForLine("[StateTrace] isStreaming false"));
        QVERIFY(session.screenshot("newuser-long-link.png"));
        session.stop();

        session.service().stop();
        dev::DevService restarted;
        restarted.keepStateIn(stateFile.toStdString());
        QCOMPARE(restarted.start(port), port);

        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] main page shell"), qPrintable(session.output()));
        QVERIFY(!session.output().contains("[StateTrace] main page login"));
        QVERIFY(session.waitForLine("[StateTrace] authStatus loggedIn"));
        session.stop();
        restarted.stop();
    }

    // Signed out, the quick-ask panel says that sign-in is needed and keeps the question; after
    // signing in, the panel opens with it and Return sends it.
    void quickAskWaitsForSignIn() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY(session.start());
        QVERIFY2(session.waitForLine("[StateTrace] main page login"), qPrintable(session.output()));
        session.key("ctrl+shift+space");
        QVERIFY(!session.window("^Ask quelm$").isEmpty());
        QVERIFY2(!session.latestLine("[StateTrace] button quickAskSignInNote ").isEmpty(),
                 qPrintable(session.output()));
        session.type("Asked while signed out");
        session.key("Return");
        QVERIFY(session.screenshot("quick-ask-signed-out.png"));
        QVERIFY(session.service().requests("POST", "/v1/chat").empty());
        QVERIFY(!session.output().contains("appended user"));
        session.key("Escape");

        QVERIFY2(session.signIn(), qPrintable(session.output().right(1500)));
        session.key("ctrl+shift+space");
        QVERIFY(!session.window("^Ask quelm$").isEmpty());
        session.key("Return");
        QVERIFY2(session.waitForLine("[StateTrace] appended user Asked while signed out"),
                 qPrintable(session.output().right(1500)));
        QVERIFY(session.waitForRequest("POST", "/v1/chat"));
        session.stop();
    }

    // From the tray icon at the right end of a top panel the compact window opens below it,
    // entirely on the screen (its send button included).
    void compactWindowOnScreen() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            QSKIP("needs openbox and trayer (scripts/setup installs them)");
        }
        DesktopProgram windowManager(QStringLiteral("openbox"));
        QVERIFY(windowManager.started());
        // A window mapped while openbox is still taking over the screen (some 20-40 ms after
        // it starts) is never shown: the panel starts once openbox answers for the desktops.
        QVERIFY2(QTest::qWaitFor([] { return DesktopProgram::windowManagerAnswers(); }, patience(30000)),
                 qPrintable(QStringLiteral("openbox %1").arg(windowManager.describe())));
        DesktopProgram tray(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                                       "request", "--height", "24", "--SetDockType", "true"});
        QVERIFY(tray.started());
        // The panel is up once the window manager runs: the app's windows are managed from the start.
        QString panel;
        const bool panelShown = QTest::qWaitFor(
            [&] {
                panel = AppSession::run("xdotool", {"search", "--onlyvisible", "--class", "trayer"})
                            .split('\n', Qt::SkipEmptyParts)
                            .value(0);
                return !panel.isEmpty();
            },
            patience(60000));
        QVERIFY2(panelShown,
                 qPrintable(QStringLiteral("trayer %1; its windows, shown or not: %2; openbox %3")
                                .arg(tray.describe(),
                                     AppSession::run("xdotool", {"search", "--class", "trayer"}).simplified(),
                                     windowManager.describe())));
        QVERIFY2(session.startSignedIn(),
                 qPrintable(session.output().right(1500) + session.errors().right(1500)));
        const QRect panelRect = AppSession::windowRect(panel);
        QVERIFY(!panelRect.isEmpty());
        session.click(panel, panelRect.width() - 12, panelRect.height() / 2);

        const QRect screen = AppSession::screenRect();
        QRect compact;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList windows =
                    AppSession::run("xdotool", {"search", "--onlyvisible", "--name", "^quelm$"})
                        .split('\n', Qt::SkipEmptyParts);
                for (const QString& window : windows) {
                    const QRect rect = AppSession::windowRect(window);
                    // The compact window sits right under the panel; the main window does not.
                    if (rect.top() < panelRect.bottom() + 40 && rect.width() < 700) {
                        compact = rect;
                        return true;
                    }
                }
                return false;
            },
            patience(20000)));
        QVERIFY(session.screenshot("newuser-compact-window.png"));
        QVERIFY2(screen.contains(compact), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                          .arg(compact.x())
                                                          .arg(compact.y())
                                                          .arg(compact.width())
                                                          .arg(compact.height())
                                                          .arg(screen.width())
                                                          .arg(screen.height())));
        QVERIFY(compact.top() > panelRect.top());
    }
};

QTEST_MAIN(TestNewUserE2E)
#include "tst_newuser_e2e.moc"
