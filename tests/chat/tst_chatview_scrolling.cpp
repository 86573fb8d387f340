// Following the newest content on the chat screen, driven by real streamed answers.

#include "ChatViewHarness.h"

#include "chat/AssistantActionsRow.h"
#include "chat/AssistantPartsView.h"
#include "chat/JumpToLatestButton.h"
#include "chat/MessageList.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/SymbolButton.h"

#include <QScrollBar>
#include <QWheelEvent>

using namespace quelm;
using namespace quelm::test;

class TestChatViewScrolling : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatViewFixture> f;

    MessageList* list() const { return f->view->messageList(); }

    // Each piece of the slow answer waits here until the test lets it through.
    std::shared_ptr<dev::Gate> m_pieces;
    int m_released = 0;

    // A long answer that arrives in many pieces, each when the test releases it.
    void scriptSlowAnswer(int pieces, bool finish) {
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.headers.push_back({"x-conversation-id", "conv-slow"});
        for (int i = 0; i < pieces; ++i) {
            r.chunks.push_back(frame(textDelta(QStringLiteral("Line %1 of the answer, long enough to wrap a "
                                                              "little in a narrow column.\n\n")
                                                   .arg(i))));
        }
        if (finish) {
            r.chunks.push_back(frame(finishFrame()));
        } else {
            r.stall = true;
        }
        m_pieces = std::make_shared<dev::Gate>();
        m_released = 0;
        r.chunkGate = m_pieces;
        r.times = 1;
        devService().script("POST", "/v1/chat", r);
    }

    Started sendSlow(const QString& text, int pieces, bool finish = true) {
        scriptSlowAnswer(pieces, finish);
        f->state->setInputDraft(text);
        return start(f->state->send());
    }

    // Lets `count` more pieces through; true once the last of them is on screen (the answer's
    // row applies streamed text once per frame) and the list has laid it out.
    [[nodiscard]] bool releasePieces(int count) {
        m_released += count;
        m_pieces->release(count);
        const QString last = QStringLiteral("Line %1 of").arg(m_released - 1);
        const bool shown = QTest::qWaitFor([&] {
            const QList<ChatMessage>& messages = f->state->messages();
            if (messages.isEmpty() || !messages.last().text().contains(last)) {
                return false;
            }
            AssistantMessageRow* row = answerAt(*f->view, int(messages.size()) - 1);
            return row && row->partsView() && !f->view->hasPendingStreamedText();
        });
        f->settle();
        return shown;
    }

    void wheelUp() {
        const QPointF pos(list()->viewport()->width() / 2.0, 100);
        QWheelEvent event(pos, list()->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list()->viewport(), &event);
    }

    void drag(int dy) {
        QWidget* viewport = list()->viewport();
        const QPoint from(viewport->width() / 2, viewport->height() / 2);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, from + QPoint(0, dy));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
    }

private slots:
    void initTestCase() { devService(); }
    void init() {
        f = std::make_unique<ChatViewFixture>();
        f->view->resize(700, 520);
        f->settle();
    }
    void cleanup() {
        if (m_pieces) {
            m_pieces->open();
        }
        f.reset();
    }

    // Every streamed piece keeps the end in view.
    void deltasKeepTheEndInView() {
        Started running = sendSlow(QStringLiteral("Tell me a lot"), 40);
        for (int piece = 0; piece < 40; ++piece) {
            QVERIFY(releasePieces(1));
            f->settle();
            QVERIFY2(list()->isShowingEnd(), qPrintable(QString("after piece %1").arg(piece)));
        }
        m_pieces->open();
        QTRY_VERIFY(running.isDone());
        f->settle();
        QVERIFY(list()->stickToBottom());
        QVERIFY(list()->isShowingEnd());
        QVERIFY(list()->verticalScrollBar()->maximum() > 0); // the answer is taller than the list
    }

    // Expanding or collapsing a tool call while the list follows the answer leaves the clicked
    // header under the pointer: the list stops following instead of scrolling by the change.
    void togglingAToolKeepsItsHeaderInPlace() {
        f->sendAndWait(QStringLiteral("Read it"),
                       {textDelta(QStringLiteral("Some text before the tool.\n\n").repeated(30)),
                        toolStart("c1", "read_file"), toolInput("c1", QJsonObject{{"path", "notes.txt"}}),
                        toolOutput("c1", QStringLiteral("line of the file\n").repeated(12)),
                        textDelta("Done."), finishFrame()});
        QVERIFY(list()->stickToBottom());
        QVERIFY(list()->isShowingEnd());
        MessageRow* row = f->view->rowAt(1);
        QVERIFY(row);
        auto* header = row->findChild<QAbstractButton*>(QStringLiteral("toolRowButton"));
        QVERIFY(header);
        const auto headerTop = [&] { return header->mapTo(list()->viewport(), QPoint(0, 0)).y(); };
        const int before = headerTop();
        QVERIFY(before > 0 && before < list()->viewport()->height());

        for (const char* step : {"expand", "collapse"}) {
            QTest::mouseClick(header, Qt::LeftButton);
            f->settle();
            list()->relayoutNow();
            QCOMPARE(headerTop(), before);
            QVERIFY2(!list()->stickToBottom(), step);
        }
    }

    // A drag or a wheel turn stops following; pieces arriving then leave the position alone,
    // and the next message follows again.
    void userTakesOverThenNewMessageResumes_data() {
        QTest::addColumn<bool>("useWheel");
        QTest::newRow("drag") << false;
        QTest::newRow("wheel") << true;
    }
    void userTakesOverThenNewMessageResumes() {
        QFETCH(bool, useWheel);
        Started running = sendSlow(QStringLiteral("Tell me a lot"), 60);
        QVERIFY(releasePieces(30));
        f->settle();
        QVERIFY(list()->verticalScrollBar()->maximum() > 0); // there is somewhere to scroll to
        if (useWheel) {
            // The answer shown is taller than the list, so the wheel has somewhere to go.
            QTRY_VERIFY(list()->bottomScrollValue() > 0);
            wheelUp();
        } else {
            drag(-3);
        }
        QVERIFY(!list()->stickToBottom());
        QVERIFY(list()->jumpButton()->isShown());
        const int value = list()->verticalScrollBar()->value();
        QVERIFY(releasePieces(10));
        f->settle();
        QCOMPARE(list()->verticalScrollBar()->value(), value);
        QVERIFY(!list()->isShowingEnd());
        m_pieces->open();
        QTRY_VERIFY(running.isDone());

        Started next = sendSlow(QStringLiteral("And more"), 5);
        QTRY_COMPARE(f->state->messages().size(), 4);
        f->settle();
        QVERIFY(list()->stickToBottom());
        m_pieces->open();
        QTRY_VERIFY(next.isDone());
        f->settle();
        QVERIFY(list()->isShowingEnd());
        QVERIFY(!list()->jumpButton()->isShown());
    }

    void jumpToLatestFollowsAgain() {
        Started running = sendSlow(QStringLiteral("Tell me a lot"), 60);
        QVERIFY(releasePieces(30));
        f->settle();
        drag(5);
        QVERIFY(!list()->stickToBottom());
        QTest::mouseClick(list()->jumpButton(), Qt::LeftButton, Qt::NoModifier,
                          list()->jumpButton()->rect().center());
        QVERIFY(list()->stickToBottom());
        QVERIFY(!list()->jumpButton()->isShown());
        f->settle();
        QVERIFY(list()->isShowingEnd());
        m_pieces->open();
        QTRY_VERIFY(running.isDone());
        f->settle();
        QVERIFY(list()->isShowingEnd());
    }

    // Free, then the answer fails and its empty placeholder goes: the new last message follows.
    void removedPlaceholderFollows() {
        f->sendAndWait(QStringLiteral("One"),
                       {textDelta(QStringLiteral("Long\n\n").repeated(40)), finishFrame()});
        wheelUp();
        QVERIFY(!list()->stickToBottom());
        devService().script("POST", "/v1/chat", plainAnswer(500, "boom", 1));
        f->state->setInputDraft(QStringLiteral("Two"));
        runTask(f->state->send());
        f->settle();
        QCOMPARE(f->state->messages().size(), 3);
        QVERIFY(list()->stickToBottom());
        QVERIFY(list()->isShowingEnd());
    }

    // Opening a long conversation shows its end at once and builds only the rows near it.
    void openingALongConversationShowsItsEnd() {
        addLongConversation(QStringLiteral("conv-long"), 400);
        wheelUp();
        runTask(f->state->openConversation(QStringLiteral("conv-long")));
        f->settle();
        QCOMPARE(f->state->messages().size(), 400);
        QCOMPARE(list()->rowCount(), 400);
        QVERIFY(list()->stickToBottom());
        QVERIFY(list()->isShowingEnd());
        QVERIFY(list()->rowWidget(399) && list()->rowWidget(399)->isVisible());
        QVERIFY(!list()->rowWidget(0));
        QVERIFY2(list()->builtRowCount() < 40, qPrintable(QString::number(list()->builtRowCount())));
        // Only the last row is the last one.
        QVERIFY(answerAt(*f->view, 397)->actionsRow()->regenerateButton()->isHidden());
        QVERIFY(!answerAt(*f->view, 399)->actionsRow()->regenerateButton()->isHidden());

        // Scrolling to the top builds the first rows and gives the last ones back.
        list()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        f->settle();
        QVERIFY(list()->rowWidget(0) && list()->rowWidget(0)->isVisible());
        QVERIFY(!list()->rowWidget(399));
        QVERIFY(!list()->stickToBottom());
    }

    // The edit box survives scrolling away from it.
    void editBoxSurvivesScrolling() {
        addLongConversation(QStringLiteral("conv-long"), 200);
        runTask(f->state->openConversation(QStringLiteral("conv-long")));
        f->settle();
        UserMessageRow* last = questionAt(*f->view, 198);
        QVERIFY(last);
        last->beginEdit();
        last->editField()->setPlainText(QStringLiteral("draft of an edit"));
        list()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        f->settle();
        QCOMPARE(questionAt(*f->view, 198), last);
        list()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        f->settle();
        QCOMPARE(questionAt(*f->view, 198), last);
        QVERIFY(last->isEditing());
        QCOMPARE(last->editBuffer(), QStringLiteral("draft of an edit"));
    }
};

QTEST_MAIN(TestChatViewScrolling)
#include "tst_chatview_scrolling.moc"
