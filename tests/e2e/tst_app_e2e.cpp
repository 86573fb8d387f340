#include "support/AppSession.h"

#include <QDateTime>
#include <QTest>

using namespace quelm;

// The installed program as a user meets it: started with no session, signed in through
// the "browser" (the development service's sign-in page, pressed by this test), then a
// second start with a link hands the link to the first.
class TestAppEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QUELM_SKIP_UNLESS_USABLE(m_session);
        // Conversations from today back to last month, so the history shows every group.
        m_session.service().withState(
            [](dev::DevState& s) { dev::addDemoHistory(s, QDateTime::currentDateTime()); });
    }

    void signsInThroughTheBrowser() {
        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY(m_session.browser().callbackAnswered());
        QCOMPARE(m_session.browser().callbackStatus(), 200);
        QVERIFY(m_session.screenshot("main-window.png"));
        // The window is painted before the application is at work.
        const QString output = m_session.output();
        QVERIFY2(output.indexOf("[StateTrace] main painted frame") >= 0 &&
                     output.indexOf("[StateTrace] main painted frame") <
                         output.indexOf("[StateTrace] authStatus bootstrapping"),
                 qPrintable(output.left(1500)));

        dev::DevService& service = m_session.service();
        QCOMPARE(service.requests("POST", "/auth/oauth2/token").size(), size_t(1));
        QVERIFY(!service.requests("GET", "/v1/me").empty());
        // Nothing secret on the console: no authorization code, no token.
        const QString console = m_session.log();
        QVERIFY(!console.contains("code_"));
        QVERIFY(!m_session.issuedSecrets().empty());
        QVERIFY(!m_session.leakedSecret(console.toUtf8()));
    }

    void secondStartHandsOverItsLink() {
        if (!running()) {
            QSKIP("the first instance is not running");
        }
        QProcess second;
        second.setProcessEnvironment(m_session.environment());
        second.start(qEnvironmentVariable("QUELM_APP_BINARY"), {"quelm://new?text=hello"});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("already running"));
        // It showed no window on its way.
        QVERIFY(!second.readAllStandardOutput().contains("painted"));

        QVERIFY2(m_session.waitForLine("[StateTrace] inputDraft hello"), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("main-window-link.png"));
        QVERIFY(running());
    }

    // The history in groups; Ctrl+K finds a conversation and opens it; the quick-ask panel
    // opens on the global hot key and its question joins the open conversation.
    void historyPaletteAndQuickAsk() {
        if (!running()) {
            QSKIP("the first instance is not running");
        }
        QVERIFY2(!m_session.activateMainWindow().isEmpty(), "no main window");
        QVERIFY(m_session.screenshot("sidebar-history.png"));

        m_session.key("ctrl+k");
        QVERIFY(!m_session.window("^Search conversations$").isEmpty());
        m_session.type("lisbon");
        QVERIFY(m_session.screenshot("search-palette.png"));
        m_session.key("Return");
        QVERIFY2(m_session.waitForLine("[StateTrace] conversationID c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"),
                 qPrintable(m_session.output()));

        m_session.key("ctrl+shift+space");
        QVERIFY(!m_session.window("^Ask quelm$").isEmpty());
        // The field came with the main composer's draft ("hello" from the link): typed over.
        m_session.key("ctrl+a");
        m_session.type("Will it rain on Sunday?");
        m_session.key("Return");
        QVERIFY2(m_session.waitForLine("[StateTrace] appended user Will it rain on Sunday?"),
                 qPrintable(m_session.output()));
        QVERIFY2(m_session.waitForLine("[StateTrace] isStreaming false"), qPrintable(m_session.output()));
        QVERIFY(m_session.screenshot("quick-ask.png"));
        // The question went into the conversation open in the main window.
        const auto chats = m_session.service().requests("POST", "/v1/chat");
        QVERIFY2(!chats.empty(), qPrintable(m_session.log()));
        QVERIFY(QString::fromStdString(chats.back().body).contains("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3"));
        QVERIFY(QString::fromStdString(chats.back().body).contains("Will it rain on Sunday?"));
    }

private:
    bool running() const { return m_session.process() && m_session.process()->state() == QProcess::Running; }

    test::AppSession m_session;
};

QTEST_GUILESS_MAIN(TestAppEndToEnd)
#include "tst_app_e2e.moc"
