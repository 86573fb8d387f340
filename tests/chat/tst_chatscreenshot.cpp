// The chat screen as users see it, on a real X server: a conversation whose first message was
// edited (the version switcher shows), a streamed answer with Markdown and a tool call, and
// the answer's actions strip. Saved as artifacts/chatview.png in the build directory.

#include "ChatViewHarness.h"

#include "chat/AssistantActionsRow.h"
#include "chat/MessageList.h"
#include "chat/MessageRow.h"
#include "ui/SymbolButton.h"

#include <QDir>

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
        runTask(
            f.state->editMessage(first, QStringLiteral("What changed in the last release? Keep it short.")));
        ChatViewFixture::settle();
        QCOMPARE(f.state->messages().first().branchCount(), 2);

        MessageRow* answer = f.view->rowAt(1);
        QVERIFY(answer && answer->actionsRow());
        QTest::mouseClick(answer->actionsRow()->upButton(), Qt::LeftButton);
        QTest::qWait(100);
        ChatViewFixture::settle();
        f.view->messageList()->relayoutNow();
        QTest::qWait(100);

        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../artifacts"));
        QDir().mkpath(dir);
        const QString file = QDir(dir).absoluteFilePath(QStringLiteral("chatview.png"));
        QVERIFY(f.view->grab().save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }
};

QTEST_MAIN(TestChatScreenshot)
#include "tst_chatscreenshot.moc"
