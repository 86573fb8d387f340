#include "support/AppSession.h"

#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <memory>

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
    // conversation, empty, with a note that it was not found and no Retry (asking again finds
    // nothing more); nothing of the one shown before stays to be retried.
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
        QCOMPARE(session.latestLine("[StateTrace] lastError "),
                 QStringLiteral("[StateTrace] lastError "
                                "This conversation was not found. It may have been deleted."));
        QVERIFY2(session.waitForLatest("[StateTrace] banner note"), qPrintable(session.output().right(2000)));
        QVERIFY(session.screenshot("link-unknown-conversation.png"));
        const std::string messages = "/v1/conversations/" + unknown.toStdString() + "/messages";
        QCOMPARE(session.service().requests("GET", messages).size(), size_t(1));
        QVERIFY(session.service().requests("POST", "/v1/chat").empty());

        // The note goes with it: another conversation opens without it.
        QVERIFY(follow(session, "quelm://chat/" + shown));
        QVERIFY2(session.waitForLatest("[StateTrace] conversationID " + shown),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] lastError none"),
                 qPrintable(session.output().right(2000)));
        session.stop();
    }

    // A link followed while another section shows brings the chat into view with what the link
    // opened: the conversation, or the new chat with the link's text in its composer, which has
    // the keyboard. Left behind the section, the link changed nothing the user could see.
    void linkFromAnotherSectionShowsTheChat() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY2(session.startSignedIn(), qPrintable(session.log()));
        QVERIFY(!session.activateMainWindow().isEmpty());

        session.key(QStringLiteral("ctrl+2"));
        QVERIFY2(session.waitForLatest("[StateTrace] section profile"), qPrintable(session.output()));
        const QString shown = QStringLiteral("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3");
        QVERIFY(follow(session, "quelm://chat/" + shown));
        QVERIFY2(session.waitForLatest("[StateTrace] section chat"),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] conversationID " + shown),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] main painted shell messages 2"),
                 qPrintable(session.output().right(2000)));

        QVERIFY2(session.clickButton(QStringLiteral("sectionRow_marketplace")), qPrintable(session.output()));
        QVERIFY2(session.waitForLatest("[StateTrace] section marketplace"), qPrintable(session.output()));
        QVERIFY2(QTest::qWaitFor([&] { return session.focused() != "composerInput"; }, patience(30000)),
                 qPrintable(session.output().right(2000)));
        QVERIFY(follow(session, QStringLiteral("quelm://new?text=Plan%20a%20trip")));
        QVERIFY2(session.waitForLatest("[StateTrace] section chat"),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] inputDraft Plan a trip"),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] focus composerInput"),
                 qPrintable(session.output().right(2000)));
        QVERIFY2(session.waitForLatest("[StateTrace] main painted shell messages 0"),
                 qPrintable(session.output().right(2000)));
        QVERIFY(session.screenshot("link-new-chat-from-marketplace.png"));
        session.stop();
    }

    // A new-chat link keeps a draft (its text goes after it) and lets an answer that is still
    // coming finish before the new chat starts.
    void newChatWhileBusy_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("streaming");
        QTest::newRow("draft") << "Notes for later" << false;
        QTest::newRow("answer coming") << "" << true;
        QTest::newRow("draft while an answer comes") << "Notes for later" << true;
    }
    void newChatWhileBusy() {
        QFETCH(QString, draft);
        QFETCH(bool, streaming);
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY2(session.startSignedIn(), qPrintable(session.log()));
        QVERIFY(!session.activateMainWindow().isEmpty());

        auto frames = std::make_shared<dev::Gate>();
        if (streaming) {
            session.service().withState([&](dev::DevState& s) {
                s.chatFrameGate = frames;
                return 0;
            });
            QVERIFY2(session.ask(QStringLiteral("How do sync conflicts work?")),
                     qPrintable(session.output()));
            QVERIFY(session.waitForLatest("[StateTrace] isStreaming true"));
            // The first words of the answer are there (its notes and tool calls come first): the
            // link comes in the middle of it.
            frames->release(14);
            QVERIFY2(!session.latestLine("[StateTrace] streamed ").isEmpty(), qPrintable(session.output()));
        }
        if (!draft.isEmpty()) {
            session.key(QStringLiteral("ctrl+l"));
            session.type(draft);
            QVERIFY2(session.waitForLatest("[StateTrace] inputDraft " + draft), qPrintable(session.output()));
        }

        QVERIFY(follow(session, QStringLiteral("quelm://new?text=Plan%20a%20trip")));
        const QString expected =
            draft.isEmpty() ? QStringLiteral("Plan a trip") : draft + QStringLiteral("\n\nPlan a trip");
        QVERIFY2(QTest::qWaitFor(
                     [&] { return session.output().contains("[StateTrace] inputDraft " + expected + "\n"); },
                     patience(30000)),
                 qPrintable(session.output().right(2000)));

        if (streaming) {
            frames->open();
            QVERIFY2(session.waitForLatest("[StateTrace] isStreaming false"), qPrintable(session.output()));
            const auto streams = [&](const char* key) {
                return session.service().withState(
                    [key](dev::DevState& s) { return s.extras["chat"].value(key).toInt(); });
            };
            QVERIFY(
                QTest::qWaitFor([&] { return streams("completedStreams") + streams("abortedStreams") > 0; },
                                patience(30000)));
            QCOMPARE(streams("abortedStreams"), 0);
            QVERIFY(
                session.latestLine("[StateTrace] answer ").contains("Let me know if you want more detail."));
        }
        // The new chat, with the text in its composer.
        QVERIFY2(session.waitForLatest("[StateTrace] main painted shell messages 0"),
                 qPrintable(session.output().right(2000)));
        if (streaming) {
            QCOMPARE(session.latestLine("[StateTrace] conversationID"),
                     QStringLiteral("[StateTrace] conversationID "));
        }
        const QString output = session.output();
        const QString draftLine = QStringLiteral("[StateTrace] inputDraft ");
        QCOMPARE(output.mid(output.lastIndexOf(draftLine) + draftLine.size(), expected.size() + 1),
                 expected + "\n");
        QVERIFY(session.screenshot("link-new-chat-kept.png"));
        session.stop();
    }

    // Links that add to a long draft (another program sending one after another) leave the draft
    // whole, each link's text after it in turn. The composer replaced its whole text for each,
    // which held the window about a second per link.
    void linksAfterALongDraft() {
        AppSession session;
        QUELM_SKIP_UNLESS_USABLE(session);
        QVERIFY2(session.startSignedIn(), qPrintable(session.log()));
        QVERIFY(!session.activateMainWindow().isEmpty());

        // About 100 KB, brought by a link of its own (as one argument: no spaces to escape).
        QStringList lines;
        qsizetype size = 0;
        while (size < 100 * 1024) {
            lines << QStringLiteral("Line-%1-of-a-long-draft-kept-while-links-add-to-it").arg(lines.size());
            size += lines.last().size() + 1;
        }
        QString expected = lines.join('\n');
        // The draft last traced is `expected`, whole.
        const auto draftIsExpected = [&] {
            const QString output = session.output();
            const QString draftLine = QStringLiteral("\n[StateTrace] inputDraft ");
            const qsizetype at = output.lastIndexOf(draftLine);
            const QStringView rest = QStringView(output).sliced(at >= 0 ? at + draftLine.size() : output.size());
            return at >= 0 && (rest == expected + "\n" || rest.startsWith(expected + "\n["));
        };
        QVERIFY(follow(session, "quelm://new?text=" + QString::fromLatin1(QUrl::toPercentEncoding(expected))));
        QVERIFY2(QTest::qWaitFor(draftIsExpected, patience(30000)), qPrintable(session.output().right(2000)));

        for (int i = 1; i <= 10; ++i) {
            QVERIFY(follow(session, QStringLiteral("quelm://new?text=Link%20%1").arg(i)));
            expected += QStringLiteral("\n\nLink %1").arg(i);
        }
        QVERIFY2(QTest::qWaitFor(draftIsExpected, patience(60000)), qPrintable(session.output().right(2000)));
        QVERIFY(session.screenshot("link-long-draft.png"));
        session.stop();
    }

private:
    // Hands the link over as another program does: a second start that passes it to this one.
    static bool follow(AppSession& session, const QString& link) {
        QProcess second;
        second.setProcessEnvironment(session.environment());
        second.start(qEnvironmentVariable("QUELM_APP_BINARY"), {link});
        // Waiting in the event loop, which reads what the app prints: a trace line longer than its
        // pipe holds (a long draft) would keep the app from answering the second start.
        const bool ended = second.waitForStarted(patience(15000)) &&
                           QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, patience(15000));
        const QByteArray errors = second.readAllStandardError();
        // Neither may it use an object off its thread (it once made its application object in
        // what Qt took for another thread).
        const bool handedOver = ended && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0 &&
                                AppSession::threadWarningsIn(QString::fromUtf8(errors)).isEmpty();
        if (!handedOver) {
            qWarning("the second start (%s, exit %d) printed: %s", qPrintable(second.errorString()),
                     second.exitCode(), errors.right(2000).constData());
        }
        return handedOver;
    }
};

QTEST_GUILESS_MAIN(TestLinksEndToEnd)
#include "tst_links_e2e.moc"
