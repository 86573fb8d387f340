// The chat screen as users see it, on a real X server: a conversation whose first message was
// edited (the version switcher shows), a streamed answer with Markdown and a tool call, and
// the answer's actions strip. Saved as artifacts/chatview.png in the build directory, with
// three more: an answer streaming in, a failure with its banner, and a new conversation.

#include "ChatViewHarness.h"

#include "chat/AssistantActionsRow.h"
#include "chat/MessageList.h"
#include "ui/SymbolButton.h"

#include <QDir>
#include <QScrollBar>

using namespace quelm;
using namespace quelm::test;

class TestChatScreenshot : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { devService(); }

    void conversation() {
        ChatViewFixture f;
        f.view->resize(920, 820);
        f.sendAndWait(QStringLiteral("What changed in the last release?"),
                      {textDelta("Version 2.3 mostly fixes bugs."), finishFrame()});
        const QUuid first = f.state->messages().first().id;

        // The edit goes out as a new version of the first message; its answer streams in.
        scriptAnswer({progress("Reading the changelog"), textDelta("Here is what changed in **2.3**:\n\n"),
                      toolStart("c1", "read_file"), toolInput("c1", QJsonObject{{"path", "CHANGELOG.md"}}),
                      toolOutput("c1", "## 2.3\n- faster start-up\n- fixed sync"),
                      textDelta("1. Start-up is about *40 %* faster.\n"),
                      textDelta("2. Sync no longer stalls on large folders.\n\n"),
                      textDelta("```bash\nquelm --version\n# 2.3.0\n```\n"),
                      textDelta("Upgrade with your package manager."), finishFrame()});
        runTask(f.state->answerStream()->editMessage(
            first, QStringLiteral("What changed in the last release? Keep it short.")));
        ChatViewFixture::settle();
        QCOMPARE(f.state->messages().first().branchCount(), 2);

        AssistantMessageRow* answer = answerAt(*f.view, 1);
        QVERIFY(answer && answer->actionsRow());
        QTest::mouseClick(answer->actionsRow()->upButton(), Qt::LeftButton);
        ChatViewFixture::settle();
        f.view->messageList()->relayoutNow();
        ChatViewFixture::settle();

        save(*f.view, QStringLiteral("chatview.png"));
    }

    // An answer streaming in under a progress note, after the user scrolled up a little: the
    // faded bottom of the answer, the stop button and "Jump to latest".
    void streaming() {
        ChatViewFixture f;
        f.view->resize(920, 640);
        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.chunks.push_back(frame(progress("Comparing the two plans")));
        for (int i = 1; i <= 12; ++i) {
            answer.chunks.push_back(
                frame(textDelta(QStringLiteral("%1. Plan A costs less in month %1, while plan B "
                                               "includes support and more storage.\n")
                                    .arg(i))));
        }
        answer.stall = true;
        answer.times = 1;
        devService().script("POST", "/v1/chat", answer);
        f.state->setInputDraft(QStringLiteral("Compare plan A and plan B month by month."));
        Started running = start(f.state->send());
        QTRY_VERIFY(f.state->messages().size() == 2 && f.state->messages().last().text().contains("12."));
        ChatViewFixture::settle();
        f.view->messageList()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        ChatViewFixture::settle();
        save(*f.view, QStringLiteral("chatview-streaming.png"));
        f.state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
    }

    // A failed answer: the error banner with Retry over the composer; a suggestion chip from
    // the answer before.
    void failure() {
        ChatViewFixture f;
        f.view->resize(920, 560);
        f.sendAndWait(QStringLiteral("Summarise this week's tickets."),
                      {textDelta("Seven tickets were closed and two are waiting for review."),
                       suggestion("Which ones are waiting for review?"), finishFrame()});
        devService().script("POST", "/v1/chat", plainAnswer(502, "upstream agent unavailable", 1));
        runTask(f.state->answerStream()->regenerate());
        ChatViewFixture::settle();
        QVERIFY(f.state->lastError());
        ChatViewFixture::settle();
        save(*f.view, QStringLiteral("chatview-error.png"));
    }

    void emptyState() {
        ChatViewFixture f;
        f.view->resize(920, 560);
        f.state->setInputDraft(QStringLiteral("Plan a three-day trip to Lisbon"));
        ChatViewFixture::settle();
        save(*f.view, QStringLiteral("chatview-empty.png"));
    }

private:
    static void save(QWidget& view, const QString& name) {
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../artifacts"));
        QDir().mkpath(dir);
        const QString file = QDir(dir).absoluteFilePath(name);
        QVERIFY(view.grab().save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }
};

QTEST_MAIN(TestChatScreenshot)
#include "tst_chatscreenshot.moc"
