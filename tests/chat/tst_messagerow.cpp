// Message rows: the edit flow and versions against the real state, the row controls, the
// actions strip and votes.

#include "ChatViewHarness.h"

#include "appstate/Transcript.h"
#include "chat/AppIconImage.h"
#include "chat/AssistantActionsRow.h"
#include "chat/BranchNavigator.h"
#include "chat/EditSession.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/MessageList.h"
#include "chat/AssistantMessageRow.h"
#include "chat/AssistantPartsView.h"
#include "markdown/MediaMarkdownView.h"
#include "chat/TimestampLabel.h"
#include "chat/UserMessageRow.h"
#include "chat/UserBubble.h"
#include "chat/UserBubbleHoverEdit.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/EqualDigitsLabel.h"
#include "ui/Style.h"
#include "ui/TextButton.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QScopeGuard>
#include <QTextDocument>

using namespace quelm;
using namespace quelm::test;

namespace {

void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

qreal effectOpacity(QWidget* widget) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Counts the events of one type its object receives.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, int* count)
        : m_type(type)
        , m_count(count) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) {
            ++*m_count;
        }
        return false;
    }

private:
    QEvent::Type m_type;
    int* m_count;
};

} // namespace

class TestMessageRow : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatViewFixture> f;

    MessageRow* row(int index) const { return f->view->rowAt(index); }
    UserMessageRow* question(int index) const { return qobject_cast<UserMessageRow*>(row(index)); }
    AssistantMessageRow* answer(int index) const { return qobject_cast<AssistantMessageRow*>(row(index)); }

    // Two exchanges: "First question" / "A1", "Second question" / "A2".
    void twoExchanges() {
        f->sendAndWait(QStringLiteral("First question"), {textDelta("A1"), finishFrame()});
        f->sendAndWait(QStringLiteral("Second question"), {textDelta("A2"), finishFrame()});
        QCOMPARE(transcript(*f->state), QStringList({"user: First question", "assistant: A1",
                                                     "user: Second question", "assistant: A2"}));
    }

    Started startStalledAnswer() {
        scriptAnswer({textDelta("Streaming **now**")}, /*stall*/ true);
        f->state->setInputDraft(QStringLiteral("Third"));
        Started running = start(f->state->send());
        (void)QTest::qWaitFor(
            [this] {
                // The row takes streamed text once a frame.
                return f->state->messages().size() >= 2 && !f->state->messages().last().parts.isEmpty() &&
                       !f->view->hasPendingStreamedText();
            },
            5000);
        f->settle();
        return running;
    }

private slots:
    void initTestCase() { devService(); }
    void init() { f = std::make_unique<ChatViewFixture>(); }
    void cleanup() { f.reset(); }

    // A word wider than the bubble (a long link) wraps anywhere inside it instead of running past
    // its edge, and stays one word for selection and copy.
    void longWordWrapsInsideTheBubble() {
        const QString link =
            QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(20);
        f->sendAndWait(link, {textDelta("Ok"), finishFrame()});
        UserMessageRow* first = question(0);
        QVERIFY(first);
        UserBubble* bubble = first->bubble();
        QTRY_VERIFY(bubble->isVisible() && bubble->width() > 0);
        QCOMPARE(bubble->text(), link);
        const QRect inRow(bubble->mapTo(first, QPoint(0, 0)), bubble->size());
        QVERIFY(first->rect().contains(inRow));
        QVERIFY(bubble->document()->idealWidth() <= bubble->contentsRect().width() + 1);
        QVERIFY(bubble->height() >= bubble->heightForWidth(bubble->width()));
        bubble->selectAll();
        QCOMPARE(bubble->selectedText(), link);
    }

    void editFlow() {
        twoExchanges();
        UserMessageRow* first = question(0);
        QVERIFY(first);
        QVERIFY(first->pencil() && !question(1) && answer(1));

        // The pencil opens the box holding the message's text.
        QTest::mouseClick(first->pencil(), Qt::LeftButton);
        QVERIFY(first->isEditing());
        QCOMPARE(f->view->editingMessageID(), std::optional<QUuid>(f->state->messages()[0].id));
        QCOMPARE(first->editField()->toPlainText(), QStringLiteral("First question"));
        QVERIFY(first->editField()->isVisible());
        QVERIFY(!first->bubble()->isVisible());
        QVERIFY(!first->timestamp()->isVisible());

        // Cancel keeps the typed text in the buffer; the next edit starts from the message.
        first->editField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(first->editField(), QStringLiteral(" extra"));
        QCOMPARE(first->editBuffer(), QStringLiteral("First question extra"));
        QTest::mouseClick(first->editCancelButton(), Qt::LeftButton);
        QVERIFY(!first->isEditing());
        QCOMPARE(first->editBuffer(), QStringLiteral("First question extra"));
        QCOMPARE(f->state->messages()[0].text(), QStringLiteral("First question"));
        first->beginEdit();
        QCOMPARE(first->editField()->toPlainText(), QStringLiteral("First question"));

        // Another row's pencil closes this box.
        UserMessageRow* second = question(2);
        QTest::mouseClick(second->pencil(), Qt::LeftButton);
        QVERIFY(!first->isEditing());
        QVERIFY(second->isEditing());
        QCOMPARE(second->editField()->toPlainText(), QStringLiteral("Second question"));
        QTest::keyClick(second->editField(), Qt::Key_Escape);
        QVERIFY(!second->isEditing());

        // Ctrl+Return sends the edit: a new version with its own answer.
        first->beginEdit();
        first->editField()->selectAll();
        QTest::keyClicks(first->editField(), QStringLiteral("  Edited question "));
        scriptAnswer({textDelta("B1"), finishFrame()});
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!f->view->editingMessageID().has_value());
        QTRY_VERIFY(f->state->messages().size() == 2 && !f->state->isStreaming());
        f->settle();
        QCOMPARE(transcript(*f->state), QStringList({"user: Edited question", "assistant: B1"}));
        QVERIFY(question(0)->branchNavigator());
        QCOMPARE(question(0)->branchNavigator()->counterText(), QStringLiteral("2 / 2"));
        QVERIFY(question(0)->bubble()->isVisible());
        QCOMPARE(question(0)->bubble()->text(), QStringLiteral("Edited question"));

        // Versions switch and keep their content.
        QTest::mouseClick(question(0)->branchNavigator()->previousButton(), Qt::LeftButton);
        f->settle();
        QCOMPARE(transcript(*f->state), QStringList({"user: First question", "assistant: A1",
                                                     "user: Second question", "assistant: A2"}));
        QCOMPARE(question(0)->branchNavigator()->counterText(), QStringLiteral("1 / 2"));
        QCOMPARE(question(0)->bubble()->text(), QStringLiteral("First question"));
        QCOMPARE(row(3)->message().text(), QStringLiteral("A2"));
        QTest::mouseClick(question(0)->branchNavigator()->nextButton(), Qt::LeftButton);
        f->settle();
        QCOMPARE(transcript(*f->state), QStringList({"user: Edited question", "assistant: B1"}));
        QCOMPARE(f->view->messageList()->rowCount(), 2);
    }

    // Going back to the first version of the first question of a long conversation shows its
    // hundreds of messages as one change, and builds only the rows the screen shows: not one
    // row per message as they come, nor all of them once the list has laid them out.
    void switchingToALongVersionBuildsWhatIsShown() {
        addLongConversation(QStringLiteral("conv-versions"), 300);
        runTask(f->state->openConversation(QStringLiteral("conv-versions")));
        f->settle();
        const QUuid first = f->state->messages().first().id;
        scriptAnswer({textDelta("B0"), finishFrame()});
        runTask(f->state->answerStream()->editMessage(first, QStringLiteral("Question 0 again")));
        f->settle();
        QCOMPARE(f->state->messages().size(), 2);

        QStringList changes;
        const Transcript* model = f->state->transcript();
        connect(model, &QAbstractItemModel::rowsInserted, f->view.get(),
                [&](const QModelIndex&, int from, int to) {
                    changes << QStringLiteral("+%1-%2").arg(from).arg(to);
                });
        connect(model, &QAbstractItemModel::rowsRemoved, f->view.get(),
                [&](const QModelIndex&, int from, int to) {
                    changes << QStringLiteral("-%1-%2").arg(from).arg(to);
                });
        MessageList* list = f->view->messageList();
        f->state->selectBranch(first, 0);
        QCOMPARE(changes, QStringList({"-1-1", "+1-299"}));
        QVERIFY2(list->viewport()->findChildren<MessageRow*>().size() < 30,
                 qPrintable(QString::number(list->viewport()->findChildren<MessageRow*>().size())));
        f->settle();
        QCOMPARE(list->rowCount(), 300);
        QVERIFY(list->isShowingEnd());
        QVERIFY(row(299) && row(299)->isVisible());
        QVERIFY2(list->builtRowCount() < 30, qPrintable(QString::number(list->builtRowCount())));
    }

    // The versions of an edited question show on its row as soon as the edit is sent, and stay
    // once its answer, arriving piece by piece, has ended; the row is not built again for it.
    void editShowsItsVersionsWhileTheAnswerArrives() {
        twoExchanges();
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.chunks = {frame(textDelta("B1")), frame(finishFrame())};
        auto pieces = std::make_shared<dev::Gate>();
        r.chunkGate = pieces;
        r.times = 1;
        devService().script("POST", "/v1/chat", r);

        UserMessageRow* first = question(0);
        first->beginEdit();
        first->editField()->selectAll();
        QTest::keyClicks(first->editField(), QStringLiteral("Edited question"));
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(f->state->isStreaming() && f->state->messages().size() == 2);
        f->settle();
        QCOMPARE(question(0), first);
        QVERIFY(first->branchNavigator());
        QTRY_VERIFY(first->branchNavigator()->isVisible());
        QCOMPARE(first->branchNavigator()->counterText(), QStringLiteral("2 / 2"));

        pieces->open();
        QTRY_VERIFY(!f->state->isStreaming());
        f->settle();
        QCOMPARE(transcript(*f->state), QStringList({"user: Edited question", "assistant: B1"}));
        QCOMPARE(question(0), first);
        QVERIFY(first->branchNavigator() && first->branchNavigator()->isVisible());
        QCOMPARE(first->branchNavigator()->counterText(), QStringLiteral("2 / 2"));
        QVERIFY(first->branchNavigator()->previousButton()->isEnabled());
    }

    // An edit box opened before an answer started cannot send into the refusing engine: its
    // Send waits, and the text stays.
    void editWhileStreaming() {
        twoExchanges();
        UserMessageRow* first = question(0);
        first->beginEdit();
        first->editField()->selectAll();
        QTest::keyClicks(first->editField(), QStringLiteral("Changed"));
        QVERIFY(first->editSendButton()->isEnabled());

        Started running = startStalledAnswer();
        QVERIFY(!first->editSendButton()->isEnabled());
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(first->isEditing());
        QCOMPARE(first->editBuffer(), QStringLiteral("Changed"));
        // The pencils are invisible and inert meanwhile.
        QVERIFY(question(2)->pencil()->isInert());
        QCOMPARE(question(2)->pencil()->contentOpacity(), 0.0);
        QVERIFY(question(2)->pencil()->testAttribute(Qt::WA_TransparentForMouseEvents));

        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
        f->settle();
        QVERIFY(first->editSendButton()->isEnabled());
        QVERIFY(!question(2)->pencil()->isInert());
    }

    void blankEditCannotBeSent() {
        twoExchanges();
        UserMessageRow* first = question(0);
        first->beginEdit();
        first->editField()->selectAll();
        QTest::keyClicks(first->editField(), QStringLiteral("  "));
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(!first->editSendButton()->isEnabled());
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(first->isEditing());
        QTest::mouseClick(first->editCancelButton(), Qt::LeftButton);
        QVERIFY(!first->isEditing());
        QCOMPARE(f->state->messages().size(), 4);
    }

    // The row hands its text on untouched; the engine trims. The box starts from text parts.
    void rowHandsTheRawText() {
        EditSession editing;
        QString sent;
        ToolCall call;
        call.name = QStringLiteral("search");
        const ChatMessage message =
            ChatMessage::make(ChatMessage::Role::User,
                              {MessagePart::makeText(QStringLiteral("Hello ")), MessagePart::makeTool(call),
                               MessagePart::makeText(QStringLiteral("world"))});
        UserMessageRow row(message, true, false, editing, f->chat->services);
        connect(&row, &UserMessageRow::editCommitted, [&sent](const QString& text) { sent = text; });
        row.show();
        row.beginEdit();
        QCOMPARE(row.editField()->toPlainText(), QStringLiteral("Hello world"));
        row.editField()->setPlainText(QStringLiteral("  spaced  "));
        row.commitEdit();
        QCOMPARE(sent, QStringLiteral("  spaced  "));
        QVERIFY(!editing.editingID());
    }

    void userTimestampShowsUnderThePointer() {
        twoExchanges();
        UserMessageRow* first = question(0);
        QCOMPARE(first->timestamp()->contentOpacity(), 0.001);
        hover(first, true);
        QCOMPARE(first->timestamp()->contentOpacity(), 1.0);
        hover(first, false);
        QCOMPARE(first->timestamp()->contentOpacity(), 0.001);
        // Faded by painting: no effect renders the practically invisible label off screen.
        QVERIFY(!first->timestamp()->graphicsEffect());
        QVERIFY(!first->branchNavigator()); // no versions yet
        // The pencil is practically invisible until the pointer is on it, yet clickable.
        QCOMPARE(first->pencil()->contentOpacity(), 0.001);
        hover(first->pencil(), true);
        QCOMPARE(first->pencil()->contentOpacity(), 1.0);
        QCOMPARE(first->pencil()->toolTip(), QStringLiteral("Edit message"));
    }

    void branchNavigator_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("prevEnabled");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<int>("clicked"); // sum of callbacks: prev 1, next 10
        QTest::newRow("first of two") << 0 << 2 << false << "1 / 2" << false << true << 10;
        QTest::newRow("second of two") << 1 << 2 << false << "2 / 2" << true << false << 1;
        QTest::newRow("middle of three") << 1 << 3 << false << "2 / 3" << true << true << 11;
        QTest::newRow("disabled") << 1 << 3 << true << "2 / 3" << true << true << 0;
    }
    void branchNavigator() {
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(bool, disabled);
        QFETCH(QString, counter);
        QFETCH(bool, prevEnabled);
        QFETCH(bool, nextEnabled);
        QFETCH(int, clicked);
        int calls = 0;
        BranchNavigator nav(current, total, disabled);
        connect(&nav, &BranchNavigator::previousRequested, [&calls] { calls += 1; });
        connect(&nav, &BranchNavigator::nextRequested, [&calls] { calls += 10; });
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QCOMPARE(nav.counterText(), counter);
        QVERIFY(nav.findChild<EqualDigitsLabel*>(QStringLiteral("branchCounter")));
        QCOMPARE(nav.accessibleName(), QStringLiteral("Version %1 of %2").arg(current + 1).arg(total));
        QCOMPARE(nav.previousButton()->isEnabled(), prevEnabled);
        QCOMPARE(nav.nextButton()->isEnabled(), nextEnabled);
        QCOMPARE(effectOpacity(&nav), disabled ? 0.4 : 1.0);
        // Clicks go where the pointer would: an inert control lets them through to nothing.
        for (SymbolButton* button : {nav.previousButton(), nav.nextButton()}) {
            QWidget* target = nav.childAt(button->geometry().center());
            if (target == button) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        if (disabled) {
            QVERIFY(nav.previousButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
            nav.previousButton()->click(); // even a programmatic click does nothing
        }
        QCOMPARE(calls, clicked);
    }

    void actionsStripButtons() {
        twoExchanges();
        AssistantMessageRow* earlier = answer(1);
        AssistantMessageRow* last = answer(3);
        QVERIFY(earlier->actionsRow() && last->actionsRow());
        QVERIFY(earlier->actionsRow()->regenerateButton()->isHidden());
        QVERIFY(earlier->actionsRow()->continueButton()->isHidden());
        QVERIFY(!last->actionsRow()->regenerateButton()->isHidden());
        QVERIFY(!last->actionsRow()->continueButton()->isHidden());
        QCOMPARE(last->actionsRow()->regenerateButton()->toolTip(), QStringLiteral("Regenerate response"));
        QCOMPARE(last->actionsRow()->continueButton()->accessibleName(), QStringLiteral("Continue"));
        AssistantActionsRow* strip = last->actionsRow();
        for (SymbolButton* button : {strip->copyButton(), strip->upButton(), strip->downButton(),
                                     strip->regenerateButton(), strip->continueButton()}) {
            QCOMPARE(button->symbolPx(), 11);
            QCOMPARE(button->size(), QSize(22, 22));
        }
        // Hidden until the pointer is over it, but it keeps its place and takes clicks.
        QCOMPARE(last->actionsRow()->contentOpacity(), 0.001);
        QVERIFY(!last->actionsRow()->graphicsEffect());
        hover(last->actionsRow(), true);
        QCOMPARE(last->actionsRow()->contentOpacity(), 1.0);
        QCOMPARE(last->actionsRow()->regenerateButton()->contentOpacity(), 1.0);
        hover(last->actionsRow(), false);
        QCOMPARE(last->actionsRow()->contentOpacity(), 0.001);
        QCOMPARE(last->actionsRow()->copyButton()->contentOpacity(), 0.001);

        // Continue and regenerate start the state's operations.
        scriptAnswer({textDelta("more"), finishFrame()});
        QTest::mouseClick(last->actionsRow()->continueButton(), Qt::LeftButton);
        QTRY_COMPARE(f->state->messages().size(), 6);
        QTRY_VERIFY(!f->state->isStreaming());
        QCOMPARE(f->state->messages().at(4).text(), QStringLiteral("Continue"));
        scriptAnswer({textDelta("again"), finishFrame()});
        QTest::mouseClick(answer(5)->actionsRow()->regenerateButton(), Qt::LeftButton);
        QTRY_VERIFY(!f->state->isStreaming() &&
                    f->state->messages().last().text() == QStringLiteral("again"));
        QCOMPARE(f->state->messages().size(), 6);
    }

    // Continue and Regenerate pressed with Space hide while the answer they start streams. The
    // keyboard goes to the composer for both, never to the strip's vote before them (the next
    // Space would record it); Qt alone would pass it to whatever control comes next.
    void keyboardStaysWithTheAnswer_data() {
        QTest::addColumn<bool>("regenerate");
        QTest::addColumn<QString>("landing");
        QTest::newRow("continue") << false << "composerInput";
        QTest::newRow("regenerate") << true << "composerInput";
    }

    void keyboardStaysWithTheAnswer() {
        QFETCH(bool, regenerate);
        QFETCH(QString, landing);
        twoExchanges();
        QVERIFY(QTest::qWaitForWindowActive(f->view.get()));
        AssistantActionsRow* strip = answer(3)->actionsRow();
        QAbstractButton* button = regenerate ? strip->regenerateButton() : strip->continueButton();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        scriptAnswer({textDelta("more"), finishFrame()});
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(!f->state->isStreaming() && f->state->messages().last().text() == QStringLiteral("more"));
        f->settle();
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), landing);
    }

    // A key on an arrow of the version switcher shows the other version and leaves the keyboard
    // on the switcher: on the arrow still enabled once the pressed one has turned off. (The app's
    // style presses a button with Return as with Space.)
    void keyboardStaysOnTheVersionSwitcher() {
        twoExchanges();
        QVERIFY(QTest::qWaitForWindowActive(f->view.get()));
        UserMessageRow* first = question(0);
        first->beginEdit();
        first->editField()->selectAll();
        QTest::keyClicks(first->editField(), QStringLiteral("Edited question"));
        scriptAnswer({textDelta("B1"), finishFrame()});
        QTest::keyClick(first->editField(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(f->state->messages().size() == 2 && !f->state->isStreaming());
        f->settle();

        const struct {
            const char* pressed;
            const char* counter;
            const char* landing;
        } steps[] = {{"previousBranch", "1 / 2", "nextBranch"}, {"nextBranch", "2 / 2", "previousBranch"}};
        for (const auto& step : steps) {
            BranchNavigator* navigator = question(0)->branchNavigator();
            QVERIFY(navigator);
            QAbstractButton* button = navigator->findChild<QAbstractButton*>(QLatin1String(step.pressed));
            QVERIFY(button && button->isEnabled());
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            QTest::keyClick(button, Qt::Key_Space);
            f->settle();
            QCOMPARE(question(0)->branchNavigator()->counterText(), QLatin1String(step.counter));
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), QLatin1String(step.landing));
            QVERIFY(question(0)->branchNavigator()->isAncestorOf(focused));
        }
    }

    // While the last answer streams: no regenerate or continue on it, its bottom fades; earlier
    // answers keep their strip.
    void streamingAnswer() {
        twoExchanges();
        Started running = startStalledAnswer();
        AssistantMessageRow* streaming = answer(5);
        QVERIFY(streaming);
        QVERIFY(streaming->isFadingBottom());
        QVERIFY(streaming->actionsRow());
        QVERIFY(streaming->actionsRow()->regenerateButton()->isHidden());
        QVERIFY(!answer(3)->isFadingBottom());
        QVERIFY(answer(3)->actionsRow());
        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
        f->settle();
        QVERIFY(!answer(5)->isFadingBottom());
        QVERIFY(!answer(5)->actionsRow()->regenerateButton()->isHidden());
    }

    // While an answer streams in, its row keeps texts of its own that grow by their new end:
    // sharing the transcript's, it made the transcript copy all of the answer at its next
    // delta. A text changed rather than appended to is taken whole; either way the row shows
    // and copies the text as it is.
    void streamedTextIsNotShared_data() {
        QTest::addColumn<QString>("next"); // the answer's text after "Streaming **now**"
        QTest::addColumn<bool>("appended");
        QTest::newRow("appended") << QStringLiteral("Streaming **now** and then some") << true;
        QTest::newRow("changed, longer") << QStringLiteral("Streaming **later** and more") << false;
        QTest::newRow("changed, as long") << QStringLiteral("Streaming **wow**") << false;
        QTest::newRow("shorter") << QStringLiteral("Streaming") << false;
    }

    void streamedTextIsNotShared() {
        QFETCH(QString, next);
        QFETCH(bool, appended);
        Started running = startStalledAnswer();
        const int index = int(f->state->messages().size()) - 1;
        const auto transcriptText = [&]() -> const QString& {
            return f->state->messages().at(index).parts.last().text;
        };
        // The transcript's next delta copies nothing: its messages, the answer's parts and its
        // text are its alone.
        const auto unshared = [&] {
            const QList<ChatMessage>& messages = f->state->messages();
            return messages.isDetached() && messages.at(index).parts.isDetached() &&
                   transcriptText().isDetached();
        };
        QCOMPARE(transcriptText(), QStringLiteral("Streaming **now**"));

        ChatMessage message = f->state->messages().at(index);
        // A text of its own, shared with nothing in the test.
        message.parts.last().text = QString(next.constData(), next.size());
        f->state->transcript()->writeMessage(index, std::move(message));
        QTRY_COMPARE(answer(index)->message().parts.last().text, next);
        QVERIFY(unshared());
        if (appended) {
            // The row's own text grew: it is still the one it had.
            QVERIFY(answer(index)->message().parts.last().text.isDetached());
        }
        auto* shown = qobject_cast<MediaMarkdownView*>(answer(index)->partsView()->chunkWidgets().value(0));
        QVERIFY(shown);
        QCOMPARE(shown->text(), next);
        QTest::mouseClick(answer(index)->actionsRow()->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), next);

        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
    }

    // A placeholder that has received nothing has no strip and no fade.
    void emptyPlaceholderHasNoStrip() {
        scriptAnswer({}, /*stall*/ true);
        f->state->setInputDraft(QStringLiteral("Wait"));
        Started running = start(f->state->send());
        QTRY_VERIFY(f->state->isStreaming());
        f->settle();
        AssistantMessageRow* placeholder = answer(1);
        QVERIFY(placeholder);
        QVERIFY(!placeholder->actionsRow());
        QVERIFY(!placeholder->isFadingBottom());
        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
    }

    void votes() {
        twoExchanges();
        const QUuid id = f->state->messages().at(3).id;
        AssistantActionsRow* strip = answer(3)->actionsRow();
        QCOMPARE(strip->upButton()->symbol(), QStringLiteral("hand.thumbsup"));
        QTest::mouseClick(strip->upButton(), Qt::LeftButton);
        QCOMPARE(f->chat->votes.vote(id), FeedbackVote::Up);
        QCOMPARE(answer(3)->voteRevision(), 1);
        strip = answer(3)->actionsRow(); // a fresh strip reads the vote back
        QCOMPARE(strip->currentVote(), FeedbackVote::Up);
        QCOMPARE(strip->upButton()->symbol(), QStringLiteral("hand.thumbsup.fill"));
        QCOMPARE(strip->upButton()->symbolColor(), Style::accentColor());
        QCOMPARE(strip->contentOpacity(), 1.0); // a voted strip stays visible

        QTest::mouseClick(strip->downButton(), Qt::LeftButton);
        QCOMPARE(f->chat->votes.vote(id), FeedbackVote::Down);
        strip = answer(3)->actionsRow();
        QCOMPARE(strip->downButton()->symbol(), QStringLiteral("hand.thumbsdown.fill"));

        QTest::mouseClick(strip->downButton(), Qt::LeftButton);
        QCOMPARE(f->chat->votes.vote(id), FeedbackVote::None);
        strip = answer(3)->actionsRow();
        QCOMPARE(strip->contentOpacity(), 0.001);
        QCOMPARE(answer(3)->voteRevision(), 3);
    }

    void copyPutsTheTextPartsOnTheClipboard() {
        f->sendAndWait(QStringLiteral("Q"), {textDelta("Before "), toolStart("c1", "search"),
                                             toolOutput("c1", "x"), textDelta("after"), finishFrame()});
        AssistantActionsRow* strip = answer(1)->actionsRow();
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        QTest::mouseClick(strip->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Before after"));
        QVERIFY(strip->isCopiedFlash());
        QCOMPARE(strip->copyButton()->symbol(), QStringLiteral("checkmark"));
        QTRY_VERIFY_WITH_TIMEOUT(!strip->isCopiedFlash(), 3000);
        QCOMPARE(strip->copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    }

    void appIconFallback() {
        AppIconImage icon(26);
        QVERIFY(icon.showsFallback());
        QCOMPARE(icon.fallbackSymbolSize(), 14.3);
        QCOMPARE(icon.size(), QSize(26, 26));
    }

    // A start sets the application's icon after its first screen has been painted: an avatar
    // already on screen, however deep in its window, is drawn again with it.
    void appIconRepaintsWhenTheIconArrives() {
        QWidget window;
        auto* holder = new QWidget(&window);
        auto* icon = new AppIconImage(26, new QWidget(holder));
        int paints = 0;
        EventCounter counter(QEvent::Paint, &paints);
        icon->installEventFilter(&counter);
        window.resize(80, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(paints > 0);
        QVERIFY(icon->showsFallback());
        const int before = paints;
        QPixmap red(32, 32);
        red.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(red));
        const auto noIcon = qScopeGuard([] { QApplication::setWindowIcon(QIcon()); });
        QTRY_VERIFY(paints > before);
        QVERIFY(!icon->showsFallback());
    }
};

QTEST_MAIN(TestMessageRow)
#include "tst_messagerow.moc"
