// An answer's heights follow its width: a streamed answer (heading, paragraph, table, long code
// block, nested and task lists, quote, image) is shown whole right after it ends and at every
// width the screen is resized to, with nothing of any block cut off.

#include "ChatViewHarness.h"
#include "service/SettingsFile.h"

#include "chat/AssistantPartsView.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "markdown/ToolCodeBlock.h"
#include "media/MediaImageView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

using namespace quelm;
using namespace quelm::test;

namespace {

constexpr int kCodeLines = 20;

QString fixtureAnswer() {
    QString s = QStringLiteral("## Deploying the service\n\n"
                               "The deploy script reads **two** settings from `config.json` and checks them "
                               "against the [schema](https://example.com/schema) before anything ships.\n\n"
                               "| Setting | Type | Default |\n|:--|:--:|--:|\n");
    for (int r = 0; r < 8; ++r) {
        s += QStringLiteral("| `key_%1` | string | value %1 |\n").arg(r);
    }
    s += QStringLiteral("\n```js\n");
    for (int l = 0; l < kCodeLines; ++l) {
        s += QStringLiteral("const value%1 = await load(\"key_%1\", { retries: %1 });\n").arg(l);
    }
    s += QStringLiteral("```\n\n"
                        "1. Run the checks\n"
                        "2. Tag the release\n"
                        "   - [x] changelog written\n"
                        "   - [ ] announcement sent\n"
                        "     - nested once more\n\n"
                        "> Rollbacks take about *five minutes*; keep the previous image around so that a "
                        "failed release can be undone.\n\n"
                        "![Architecture](media:diagrams/a.png)\n");
    return s;
}

} // namespace

class TestAnswerLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> m_session;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<TestChatServices> m_chat;
    std::unique_ptr<ChatView> m_view;
    std::optional<QString> m_token;

    AssistantMessageRow* answerRow() const {
        const int last = int(m_state->messages().size()) - 1;
        return last >= 0 ? answerAt(*m_view, last) : nullptr;
    }

    MarkdownView* answerView() const {
        AssistantMessageRow* row = answerRow();
        return row ? row->partsView()->findChild<MarkdownView*>() : nullptr;
    }

    // What the list and the layouts settle to once the posted layout requests have run.
    bool settled() const {
        AssistantMessageRow* row = answerRow();
        MarkdownView* view = answerView();
        return row && view && row->height() == row->heightForWidth(row->width()) &&
               view->height() == view->heightForWidth(view->width());
    }

    // Every block of the answer lies inside what is shown of it, and nothing around the column
    // cuts the column.
    void verifyNothingClipped() {
        QTRY_VERIFY(settled());
        AssistantMessageRow* row = answerRow();
        MarkdownView* view = answerView();
        const QString at = QStringLiteral(" at width %1").arg(view->width());
        const QList<QWidget*> items = view->itemWidgets();
        QVERIFY(items.size() >= 3);
        int top = 0;
        int codeBlocks = 0;
        for (QWidget* item : items) {
            const QRect g = item->geometry();
            QVERIFY2(item->isVisible(), qPrintable(item->objectName() + at));
            QVERIFY2(g.top() >= top && g.bottom() < view->height(), qPrintable(item->objectName() + at));
            QVERIFY2(g.right() < view->width() + 1, qPrintable(item->objectName() + at));
            QCOMPARE(g.height(), item->heightForWidth(g.width()));
            top = g.bottom() + 1;
            if (auto* text = qobject_cast<MarkdownTextView*>(item)) {
                QTextDocument* doc = text->document();
                QCOMPARE(doc->textWidth(), qreal(g.width()));
                // Every block with content (table cells, list items and quoted lines included)
                // ends inside the view's height and width.
                for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                    if (b.length() <= 1) {
                        continue;
                    }
                    const QRectF r = doc->documentLayout()->blockBoundingRect(b);
                    QVERIFY2(r.bottom() <= g.height() + 0.5 && r.right() <= g.width() + 0.5,
                             qPrintable(b.text() + at));
                }
            } else if (auto* code = qobject_cast<MarkdownCodeBlock*>(item)) {
                ++codeBlocks;
                ToolCodeBlock* block = code->codeBlock();
                QVERIFY(code->rect().contains(block->geometry()));
                MarkdownTextView* area = block->textView();
                QVERIFY(block->rect().contains(area->geometry()));
                // All lines of code are shown: the laid-out text fits the box.
                QVERIFY2(area->heightForWidth(area->width()) <= area->height(),
                         qPrintable(at + QStringLiteral(" %1 > %2")
                                             .arg(area->heightForWidth(area->width()))
                                             .arg(area->height())));
                QCOMPARE(area->document()->blockCount(), kCodeLines);
            } else if (auto* image = qobject_cast<MediaImageView*>(item)) {
                QCOMPARE(g.height(), image->heightForWidth(g.width()));
            }
        }
        QCOMPARE(codeBlocks, 1);
        for (QWidget* w = view; w != row; w = w->parentWidget()) {
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(w->objectName() + at));
        }
    }

private slots:
    void initTestCase() {
        devService();
        Motion::setScale(0);
    }

    void init() {
        static QTemporaryDir settingsDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, settingsDir.path());
        resetService();
        m_session = std::make_unique<Session>();
        m_state = m_session->makeState();
        bootstrapSignedIn(*m_session, *m_state);
        // Media requests carry a token the service accepts, so the image arrives.
        m_token = QString::fromStdString(devService().issueTokens().first);
        m_chat = std::make_unique<TestChatServices>([this] { return m_token; });
        m_view = std::make_unique<ChatView>(*m_state, *m_state->session(), m_state->quelmSettings(),
                                            m_chat->services);
        m_view->resize(1000, 700);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() {
        m_view.reset();
        m_chat.reset();
        m_state.reset();
        m_session.reset();
    }

    void streamedAnswerFitsAtEveryWidth() {
        // The answer streams in a few characters at a time.
        const QString answer = fixtureAnswer();
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.headers.push_back({"x-conversation-id", "conv-layout"});
        for (qsizetype i = 0; i < answer.size(); i += 23) {
            r.chunks.push_back(frame(textDelta(answer.mid(i, 23))));
        }
        r.chunks.push_back(frame(finishFrame()));
        r.times = 1;
        devService().script("POST", "/v1/chat", r);
        m_state->setInputDraft(QStringLiteral("How do I deploy?"));
        runTask(m_state->send());
        QCOMPARE(m_state->messages().last().text(), answer);

        // Right after the answer has ended.
        verifyNothingClipped();
        if (QTest::currentTestFailed()) {
            return;
        }

        MediaImageView* image = answerView()->findChild<MediaImageView*>();
        QVERIFY(image);
        QTRY_COMPARE(image->phase(), MediaImageView::LoadPhase::Image);
        verifyNothingClipped();

        // Narrower and wider, back and forth: each width is measured again.
        for (int width : {520, 1000, 420, 760, 600}) {
            if (QTest::currentTestFailed()) {
                return;
            }
            m_view->resize(width, 700);
            verifyNothingClipped();
        }
    }
};

QTEST_MAIN(TestAnswerLayout)
#include "tst_answerlayout.moc"
