// The real binary with an answer of megabytes, more than the Markdown parser takes: when the chat
// is shown again after another section, and when the next start restores the conversation, the
// answer is built and laid out a share per turn, out of sight until whole, and the window goes on
// painting meanwhile. Built at once, it held the window up for well over a second each time. Its
// layout on other threads uses no Qt object off the thread it lives in: Qt says nothing of it
// while the answer streams, is shown again, is restored or goes.

#include "support/AppSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quelm;

namespace {

std::string frame(const QJsonObject& object) {
    return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

// About 2.5 MB of paragraphs.
QString longAnswer() {
    QString text;
    int paragraph = 0;
    while (text.size() < 5 * 512 * 1024) {
        text += QStringLiteral("Paragraph %1: the sync service keeps both copies when two machines edit "
                               "the same file, and tells you which one it kept and why.\n\n")
                    .arg(++paragraph);
    }
    return text;
}

} // namespace

class TestLongAnswerEndToEnd : public QObject {
    Q_OBJECT
    test::AppSession m_session;

    // The trace's last lines, each cut short: the answer's own line is megabytes long.
    QString lastLines() {
        QStringList lines = m_session.output().split('\n');
        lines = lines.mid(qMax(0, int(lines.size()) - 30));
        for (QString& line : lines) {
            if (line.size() > 160) {
                line = line.left(160) + QStringLiteral("…");
            }
        }
        return lines.join('\n');
    }

    qsizetype buildingPaints() {
        return m_session.output().count(QStringLiteral("[StateTrace] main building 1"));
    }

    // The window painted once more than `before` times while an answer was still being built out
    // of sight, and then the answer was shown whole.
    bool builtWhilePainting(qsizetype before) {
        return QTest::qWaitFor([&] { return buildingPaints() > before; }, test::patience(60000)) &&
               m_session.waitForLatest(QStringLiteral("[StateTrace] main building 0"), 60000);
    }

    // The main window made narrower, and painted again.
    bool narrowed() {
        const QString window = m_session.activateMainWindow();
        const QSize size = m_session.windowSize(window);
        if (window.isEmpty() || size.width() < 400) {
            return false;
        }
        test::AppSession::run("xdotool", {"windowsize", "--sync", window, QString::number(size.width() - 160),
                                          QString::number(size.height())});
        return m_session.screenshot(QStringLiteral("longanswer-narrowed.png"));
    }

private slots:
    void initTestCase() { QUELM_SKIP_UNLESS_USABLE(m_session); }
    void cleanupTestCase() { m_session.stop(); }

    void shownAgainAndRestoredWithoutHoldingTheWindow() {
        const QString text = longAnswer();
        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.headers = {{"x-conversation-id", "conv_long_answer"}};
        answer.chunks = {frame({{"type", "start"}}), frame({{"type", "text-start"}, {"id", "t1"}})};
        constexpr qsizetype kDelta = 256 * 1024;
        for (qsizetype at = 0; at < text.size(); at += kDelta) {
            answer.chunks.push_back(
                frame({{"type", "text-delta"}, {"id", "t1"}, {"delta", text.mid(at, kDelta)}}));
        }
        answer.chunks.push_back(frame({{"type", "finish"}}));
        answer.times = 1;
        m_session.service().script("POST", "/v1/chat", answer);

        QVERIFY2(m_session.startSignedIn(), qPrintable(m_session.log()));
        QVERIFY(m_session.ask(QStringLiteral("Write the whole guide")));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] isStreaming false"), 120000),
                 qPrintable(lastLines()));
        QVERIFY2(m_session.threadWarnings().isEmpty(), qPrintable(m_session.threadWarnings().join('\n')));

        // Back from the profile, the chat screen is made anew and builds the answer again.
        const qsizetype before = buildingPaints();
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        m_session.key(QStringLiteral("ctrl+2"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] section profile")),
                 qPrintable(lastLines()));
        m_session.key(QStringLiteral("ctrl+1"));
        QVERIFY2(m_session.waitForLatest(QStringLiteral("[StateTrace] section chat")),
                 qPrintable(lastLines()));
        QVERIFY2(builtWhilePainting(before), qPrintable(lastLines()));
        QVERIFY(m_session.screenshot(QStringLiteral("longanswer-shown-again.png")));
        QVERIFY2(m_session.threadWarnings().isEmpty(), qPrintable(m_session.threadWarnings().join('\n')));
        // Narrower, its text is laid out again at the new width, on several threads at once.
        QVERIFY(narrowed());
        QVERIFY2(m_session.threadWarnings().isEmpty(), qPrintable(m_session.threadWarnings().join('\n')));

        // Quit from the keyboard, so the conversation is written to the cache; the next start
        // restores it and builds the answer the same way.
        m_session.key(QStringLiteral("ctrl+q"));
        QVERIFY2(m_session.process()->waitForFinished(test::patience(60000)), qPrintable(lastLines()));
        // The views that held it went with the quit.
        QVERIFY2(m_session.threadWarnings().isEmpty(), qPrintable(m_session.threadWarnings().join('\n')));
        QVERIFY(m_session.start());
        QVERIFY2(m_session.waitForLine(QStringLiteral("[StateTrace] conversationID conv_long_answer")),
                 qPrintable(lastLines()));
        QVERIFY2(builtWhilePainting(0), qPrintable(lastLines()));
        QVERIFY(m_session.screenshot(QStringLiteral("longanswer-restored.png")));
        QVERIFY(narrowed());
        QVERIFY(!m_session.activateMainWindow().isEmpty());
        m_session.key(QStringLiteral("ctrl+q"));
        QVERIFY2(m_session.process()->waitForFinished(test::patience(60000)), qPrintable(lastLines()));
        QVERIFY2(m_session.threadWarnings().isEmpty(), qPrintable(m_session.threadWarnings().join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestLongAnswerEndToEnd)
#include "tst_longanswer_e2e.moc"
