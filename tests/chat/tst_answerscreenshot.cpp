// Renders a complete answer (heading, prose, a table, a code block, a tool group and an
// image from the media endpoint) on a real X server and saves it as artifacts/answer.png
// in the build directory for people to look at.
#include "chat/AssistantPartsView.h"
#include "markdown/MarkdownView.h"
#include "media/MediaImageView.h"
#include "media/MediaLoader.h"
#include "markdown/MediaMarkdownView.h"
#include "chat/ToolDetailRow.h"
#include "chat/ToolGroupRow.h"
#include "devservice/DevService.h"
#include "service/APIBaseURL.h"
#include "ui/Motion.h"
#include "ui/Style.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "service/HTTP.h"

using namespace quelm;

// Markdown covering a heading, inline code and a link, a table with left, centre and right
// alignment and a struck-through cell, a JSON code block, a task list nested in a numbered list,
// and a quote. The image is added as a separate part below.
static const char* kAnswer = R"(## Deploying the service

The deploy script reads **two** settings from `config.json` and checks them against the
[schema](https://example.com/schema) before anything ships.

| Setting | Type | Default |
|:--|:--:|--:|
| `region` | string | eu-west-1 |
| `replicas` | integer | 3 |
| ~~`legacy`~~ | bool | false |

```json
{
  "region": "eu-west-1",
  "replicas": 3, // three is enough
  "canary": true
}
```

1. Run the checks
2. Tag the release
   - [x] changelog written
   - [ ] announcement sent

> Rollbacks take about *five minutes*; keep the previous image around.)";

class TestAnswerScreenshot : public QObject {
    Q_OBJECT
private:
    // m_token stays empty until initTestCase() fills it. The loader's lambda reads it on each
    // request, so image requests made later carry the issued token.
    dev::DevService m_service;
    std::optional<QString> m_token;
    MediaLoader m_media{[this] { return m_token; }};

private slots:
    void initTestCase() {
        // Animations are off, so expanding the tool rows reaches its final size at once.
        Motion::setScale(0);
        QVERIFY(m_service.start() > 0);
        // Set before apiBaseURL() is read; the QCOMPARE confirms that the media requests will
        // reach this service.
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        QCOMPARE(apiBaseURL().toString(), QString::fromStdString(m_service.baseUrl()));
        m_token = QString::fromStdString(m_service.issueTokens().first);
    }

    void cleanupTestCase() {
        // Drops pooled connections to the service before it stops.
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    void renderAnswer() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("answer"));
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        // Parented to the window, which owns and deletes it.
        auto* view = new AssistantPartsView(m_media, &window);
        layout->addWidget(view);
        layout->addStretch(1);

        // The first call carries an output and ends Completed. The second has an empty output and
        // an error text, and ends Failed, so both states are rendered.
        ToolCall search{QStringLiteral("call_1"),
                        QStringLiteral("search_docs"),
                        QStringLiteral("{\"query\": \"deploy\"}"),
                        QStringLiteral("[\"deploy.md\", \"rollback.md\"]"),
                        std::nullopt,
                        ToolState::Completed};
        ToolCall read{QStringLiteral("call_2"),
                      QStringLiteral("read_file"),
                      QStringLiteral("{\"path\": \"config.json\"}"),
                      QString(),
                      QStringLiteral("Permission denied"),
                      ToolState::Failed};
        // The two tool parts come first and become one group, the first chunk. The image sits
        // alone in the last text part, so it becomes that chunk's first piece.
        QList<MessagePart> parts{
            MessagePart::makeTool(search), MessagePart::makeTool(read),
            MessagePart::makeText(QString::fromUtf8(kAnswer)),
            MessagePart::makeText(QStringLiteral("![Architecture](media:diagrams/a.png)"))};
        view->setParts(parts);
        auto* group = qobject_cast<ToolGroupRow*>(view->chunkWidgets().first());
        QVERIFY(group);
        // Expanding the group and both of its rows shows the details of both tool calls in the
        // screenshot.
        group->setExpanded(true);
        group->rows().first()->setExpanded(true);
        group->rows().last()->setExpanded(true);

        window.resize(Style::kChatColumnWidth, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* text = qobject_cast<MediaMarkdownView*>(view->chunkWidgets().last());
        QVERIFY(text);
        auto* markdown = qobject_cast<MarkdownView*>(text->segmentWidget(0));
        QVERIFY(markdown);
        auto* image = qobject_cast<MediaImageView*>(markdown->pieceWidget(0, 0));
        QVERIFY(image);
        // Waits until the image has loaded from the media endpoint, so the image and not its
        // placeholder is captured and measured.
        QTRY_COMPARE(image->phase(), MediaImageView::LoadPhase::Image);
        // The answer's height follows its width: size the window the way a list row would, once
        // the image's new height has gone up through the layouts (a level per posted request).
        for (int level = 0; level < 8; ++level) {
            // Eight passes cover layouts nested up to eight deep.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // The height is taken from heightForWidth at the chat column width, the same way a list
        // row is sized.
        window.resize(Style::kChatColumnWidth, window.heightForWidth(Style::kChatColumnWidth));
        // Lets the resize be laid out and painted before the grab.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }

        // Next to the test programs' folder: <build>/artifacts.
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../artifacts"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/answer.png");
        // grab() renders the window into a pixmap, and save() picks PNG from the file suffix. The
        // check fails if the file cannot be written.
        QVERIFY(window.grab().save(file));
        qInfo("screenshot: %s", qPrintable(file));
    }
};

QTEST_MAIN(TestAnswerScreenshot)
#include "tst_answerscreenshot.moc"
