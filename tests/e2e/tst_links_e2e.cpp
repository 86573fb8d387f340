#include "support/AppSession.h"

#include <QProcess>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

// Links another program hands to the running app (a second start with the link as its argument,
// as the desktop does it) while the user is in the middle of something: a link never leaves the
// conversation shown before under an error that belongs to another, never stops an answer and
// never throws away what the user was typing.
class TestLinksEndToEnd : public QObject {
    Q_OBJECT
private slots:
    // A link to a conversation the service does not know (deleted, or a wrong id) opens that
    // conversation, empty and with its error; nothing of the one shown before stays to be retried,
    // and Retry fetches the requested conversation again.
    void unknownConversation() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY2(session.startSignedIn(), qPrintable(session.log()));
        const QString shown = QStringLiteral("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3");
        QVERIFY(follow(session, "quelm://chat/" + shown));
        QVERIFY2(session.waitForLatest("[StateTrace] conversationID " + shown), qPrintable(session.output()));
        QVERIFY2(session.waitForLatest("[StateTrace] main painted shell messages 2"),
                 qPrintable(session.output().right(2000)));

        const QString unknown = QStringLiteral("no-such-conversation");
        QVERIFY(follow(session, "quelm://chat/" + unknown));
        QVERIFY2(session.waitForLatest("[StateTrace] conversationID " + unknown),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] main painted shell messages 0"),
                 qPrintable(session.output().right(2000)));
        const QString error = session.latestLine("[StateTrace] lastError ");
        QVERIFY2(!error.isEmpty() && error != "[StateTrace] lastError none", qPrintable(error));
        QVERIFY(session.screenshot("link-unknown-conversation.png"));

        QVERIFY2(session.clickButton(QStringLiteral("retryButton")), qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForRequest("GET", "/v1/conversations/" + unknown.toStdString() + "/messages", 2),
                 qPrintable(session.output().right(2000)));
        QVERIFY(session.service().requests("POST", "/v1/chat").empty());
        QCOMPARE(session.latestLine("[StateTrace] conversationID "), "[StateTrace] conversationID " + unknown);
        session.stop();
    }

private:
    // Hands the link over as another program does: a second start that passes it to this one.
    static bool follow(AppSession& session, const QString& link) {
        QProcess second;
        second.setProcessEnvironment(session.environment());
        second.start(qEnvironmentVariable("QUELM_APP_BINARY"), {link});
        return second.waitForFinished(patience(15000)) && second.exitStatus() == QProcess::NormalExit &&
               second.exitCode() == 0;
    }
};

QTEST_GUILESS_MAIN(TestLinksEndToEnd)
#include "tst_links_e2e.moc"
