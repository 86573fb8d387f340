// The chat screen's layout rules: what shows when, the header's title, its keys and its
// reactions to the state.

#include "ChatViewHarness.h"

#include "chat/Composer.h"
#include "chat/ConversationTitle.h"
#include "chat/ErrorBanner.h"
#include "chat/MessageList.h"
#include "ui/AutoGrowTextEdit.h"
#include "ui/ElidedLabel.h"
#include "ui/Style.h"
#include "ui/TextButton.h"
#include "ui/SymbolButton.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>

#include <algorithm>

using namespace quelm;
using namespace quelm::test;

namespace {

ConversationSummary summary(const QString& id, std::optional<QString> title) {
    ConversationSummary s;
    s.id = id;
    s.channel = QStringLiteral("chat_ui");
    s.title = std::move(title);
    return s;
}

ChatMessage userMessage(const QString& text) {
    return ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(text)});
}

ChatMessage assistantMessage(const QString& text) {
    return ChatMessage::make(ChatMessage::Role::Assistant, {MessagePart::makeText(text)});
}

// Which rows of the column are on screen, as one comparable line.
QString shownRows(const ChatView& view) {
    QStringList rows;
    if (view.header()->isVisible()) {
        rows << "header";
    }
    if (view.hero()->isVisible()) {
        rows << "hero";
    }
    if (view.messageList()->isVisible()) {
        rows << "list";
    }
    if (view.errorBanner()->isVisible()) {
        rows << "banner";
    }
    if (view.agentProgressRow()->isVisible()) {
        rows << "progress";
    }
    if (view.promptSuggestionChip()->isVisible()) {
        rows << "chip";
    }
    if (view.composer()->isVisible()) {
        rows << "composer";
    }
    return rows.join(' ');
}

} // namespace

using Summaries = QList<ConversationSummary>;
using Messages = QList<ChatMessage>;

class TestChatView : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatViewFixture> f;

private slots:
    void initTestCase() { devService(); }
    void init() { f = std::make_unique<ChatViewFixture>(); }
    void cleanup() { f.reset(); }

    void title_data() {
        QTest::addColumn<std::optional<QString>>("conversationID");
        QTest::addColumn<std::optional<Summaries>>("conversations");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<std::optional<QString>>("expected");
        const QString hundred = QString(100, QLatin1Char('x'));
        const std::optional<QString> none;
        QTest::newRow("nothing") << none << std::optional<Summaries>() << Messages{} << none;
        QTest::newRow("server title trimmed, whole")
            << std::optional<QString>("c1") << std::optional<Summaries>({summary("c1", "  A title \n")})
            << Messages{userMessage("question")} << std::optional<QString>("A title");
        QTest::newRow("server title not cut")
            << std::optional<QString>("c1") << std::optional<Summaries>({summary("c1", hundred)})
            << Messages{} << std::optional<QString>(hundred);
        QTest::newRow("blank server title: first user message")
            << std::optional<QString>("c1") << std::optional<Summaries>({summary("c1", "   ")})
            << Messages{userMessage("question")} << std::optional<QString>("question");
        QTest::newRow("absent title")
            << std::optional<QString>("c1") << std::optional<Summaries>({summary("c1", std::nullopt)})
            << Messages{userMessage("q")} << std::optional<QString>("q");
        QTest::newRow("other id") << std::optional<QString>("c2")
                                  << std::optional<Summaries>({summary("c1", "Other")})
                                  << Messages{userMessage("mine")} << std::optional<QString>("mine");
        QTest::newRow("no id") << none << std::optional<Summaries>({summary("c1", "Other")})
                               << Messages{userMessage("mine")} << std::optional<QString>("mine");
        QTest::newRow("lines joined")
            << none << std::optional<Summaries>() << Messages{userMessage("  first\nsecond  ")}
            << std::optional<QString>("first second");
        QTest::newRow("60 characters, no ellipsis")
            << none << std::optional<Summaries>() << Messages{userMessage(hundred)}
            << std::optional<QString>(QString(60, QLatin1Char('x')));
        QTest::newRow("60 user-perceived characters")
            << none << std::optional<Summaries>()
            << Messages{userMessage(QString::fromUtf8("e\u0301").repeated(70))}
            << std::optional<QString>(QString::fromUtf8("e\u0301").repeated(60));
        QTest::newRow("assistant first, then user")
            << none << std::optional<Summaries>() << Messages{assistantMessage("hi"), userMessage("me")}
            << std::optional<QString>("me");
        QTest::newRow("blank first user message, later ones ignored")
            << none << std::optional<Summaries>() << Messages{userMessage("  \n "), userMessage("later")}
            << none;
        QTest::newRow("only tool parts")
            << none << std::optional<Summaries>()
            << Messages{ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeTool(ToolCall{})})}
            << none;
    }
    void title() {
        QFETCH(std::optional<QString>, conversationID);
        QFETCH(std::optional<Summaries>, conversations);
        QFETCH(Messages, messages);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ConversationTitle::of(conversationID, conversations, messages), expected);
    }

    void emptyStateShowsModelPickerAndHero() {
        QCOMPARE(shownRows(*f->view), QStringLiteral("header hero composer"));
        QVERIFY(f->view->isEmptyState());
        QVERIFY(f->view->minimumSize() == QSize(480, 480));
        // The picker sits at the leading edge of the header, not in its middle.
        QCOMPARE(f->view->findChild<QWidget*>(QStringLiteral("modelPicker"))->x(), 20);
    }

    // A conversation: its title (from the service's list once it has one) over the list.
    void conversationShowsHeaderAndList() {
        f->sendAndWait(QStringLiteral("Hello\nthere"), {textDelta("Hi"), finishFrame()});
        QCOMPARE(shownRows(*f->view), QStringLiteral("header list composer"));
        QTRY_COMPARE(f->view->findChild<ElidedLabel*>(QStringLiteral("conversationTitle"))->text(),
                     QStringLiteral("Hello there"));
        // Linux windows draw no content under a title bar: the header starts at the top.
        QCOMPARE(f->view->findChild<QWidget*>(QStringLiteral("conversationHeader"))->y(), 0);
    }

    void streamingShowsProgress_data() {
        QTest::addColumn<QString>("note");
        QTest::newRow("a note") << "Searching the web";
        QTest::newRow("a blank note") << "  ";
    }
    void streamingShowsProgress() {
        QFETCH(QString, note);
        scriptAnswer({progress(note), suggestion("Later")}, /*stall*/ true);
        f->state->setInputDraft(QStringLiteral("Go"));
        auto running = start(f->state->send());
        QTRY_VERIFY(f->state->agentProgress().has_value());
        QTRY_VERIFY(f->state->promptSuggestion().has_value());
        f->settle();
        QCOMPARE(shownRows(*f->view), QStringLiteral("header list progress composer")); // no chip yet
        QCOMPARE(f->view->agentProgressText(), note);
        QVERIFY(f->view->composer()->stopButton()->isVisible());
        QVERIFY(!f->view->composer()->sendButton()->isVisible());
        f->state->streamTask()->cancel();
        QTRY_VERIFY(running.isDone());
        f->settle();
        // The answer ended: the suggestion shows, the progress note does not.
        QCOMPARE(shownRows(*f->view), QStringLiteral("header list chip composer"));
    }

    // No messages yet but a stream running: the list shows, without a header.
    void streamWithEmptyTranscriptShowsList() {
        f->sendAndWait(QStringLiteral("First"), {textDelta("One"), finishFrame()});
        scriptAnswer({textDelta("x")}, /*stall*/ true);
        f->state->setInputDraft(QStringLiteral("Second"));
        auto running = start(f->state->send());
        QTRY_VERIFY(f->state->isStreaming());
        f->state->newConversation(); // cancels; the flag stays on until the stream has ended
        f->settle();
        if (f->state->isStreaming()) {
            QCOMPARE(shownRows(*f->view), QStringLiteral("list composer"));
        }
        QTRY_VERIFY(running.isDone());
        f->settle();
        QCOMPARE(shownRows(*f->view), QStringLiteral("header hero composer"));
    }

    // A burst of deltas grows the answer's text where it is. A row that took the message at each
    // delta still held the text when the next delta grew it, so every delta copied the whole
    // answer: streaming a long answer cost the square of its length.
    void aBurstOfDeltasGrowsTheAnswerInPlace() {
        constexpr int kDeltas = 400;
        QString expected;
        std::string burst;
        for (int i = 0; i < kDeltas; ++i) {
            const QString delta = QStringLiteral("word%1 ").arg(i);
            expected += delta;
            burst += frame(textDelta(delta));
        }
        burst += frame(finishFrame());
        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.headers.push_back({"x-conversation-id", "conv-new"});
        answer.chunks.push_back(burst); // one write: the deltas arrive together
        answer.times = 1;
        devService().script("POST", "/v1/chat", answer);

        int changes = 0;
        int moves = 0;
        const QChar* text = nullptr;
        connect(f->state->transcript(), &QAbstractItemModel::dataChanged, f->view.get(), [&](const QModelIndex& row) {
            const QChar* now = f->state->messages().at(row.row()).parts.last().text.constData();
            moves += text && now != text ? 1 : 0;
            text = now;
            ++changes;
        });
        f->state->setInputDraft(QStringLiteral("Count to four hundred"));
        runTask(f->state->send());
        f->settle();

        QCOMPARE(changes, kDeltas);
        // Growing in place moves the text only when its buffer is full, and once per burst that a
        // row took in between.
        QVERIFY2(moves < kDeltas / 4, qPrintable(QStringLiteral("moved %1 times").arg(moves)));
        // The row ends with all of the answer.
        QCOMPARE(f->view->rowAt(1)->message().text(), expected);
        QCOMPARE(f->view->rowAt(1)->message().id, f->state->messages().at(1).id);
    }

    // The header's title is worked out again when the conversation, the list or the first
    // question changes, never at a delta: with tens of thousands of conversations, finding the
    // open one in the list took a fraction of a millisecond per delta. A rename still shows.
    void titleFollowsItsSourcesNotTheDeltas() {
        constexpr int kDeltas = 100;
        std::string burst;
        for (int i = 0; i < kDeltas; ++i) {
            burst += frame(textDelta(QStringLiteral("word%1 ").arg(i)));
        }
        burst += frame(finishFrame());
        dev::ScriptedResponse answer;
        answer.contentType = "text/event-stream";
        answer.headers.push_back({"x-conversation-id", "conv-titled"});
        answer.chunks.push_back(burst);
        answer.times = 1;
        devService().script("POST", "/v1/chat", answer);
        addLongConversation(QStringLiteral("conv-titled"), 2);
        runTask(f->state->conversationList()->load());
        runTask(f->state->openConversation(QStringLiteral("conv-titled")));
        f->settle();

        QList<int> computations; // at each delta
        connect(f->state->transcript(), &QAbstractItemModel::dataChanged, f->view.get(),
                [&] { computations << f->view->headerTitle().computations(); });
        f->state->setInputDraft(QStringLiteral("Count to a hundred"));
        runTask(f->state->send());
        f->settle();
        auto* title = f->view->findChild<ElidedLabel*>(QStringLiteral("conversationTitle"));
        QCOMPARE(title->text(), QStringLiteral("A long conversation"));
        QCOMPARE(computations.size(), kDeltas);
        QCOMPARE(computations.last(), computations.first());

        runTask(f->state->conversationList()->renameConversation(QStringLiteral("conv-titled"),
                                                                 QStringLiteral("Renamed")));
        QTRY_COMPARE(title->text(), QStringLiteral("Renamed"));
    }

    void errorBannerRetryAndDismiss() {
        devService().script("POST", "/v1/chat", plainAnswer(500, "boom", 1));
        f->state->setInputDraft(QStringLiteral("Question"));
        runTask(f->state->send());
        f->settle();
        QVERIFY(f->state->lastError().has_value());
        QCOMPARE(shownRows(*f->view), QStringLiteral("header list banner composer"));
        QCOMPARE(f->view->errorBanner()->message(), f->state->lastError()->message);

        // Retry regenerates the answer; the banner goes with the new answer.
        scriptAnswer({textDelta("Recovered"), finishFrame()});
        QTest::mouseClick(f->view->errorBanner()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!f->state->isStreaming() && f->state->messages().size() == 2);
        QTRY_COMPARE(f->state->messages().last().text(), QStringLiteral("Recovered"));
        f->settle();
        QVERIFY(!f->view->errorBanner()->isVisible());

        devService().script("POST", "/v1/chat", plainAnswer(500, "again", 1));
        runTask(f->state->answerStream()->regenerate());
        f->settle();
        QVERIFY(f->view->errorBanner()->isVisible());
        QTest::mouseClick(f->view->errorBanner()->dismissButton(), Qt::LeftButton);
        QVERIFY(!f->state->lastError().has_value());
        QVERIFY(!f->view->errorBanner()->isVisible());
    }

    // A note is its message alone: neither "Something went wrong" over it nor Retry beside it,
    // which the failure after it shows again.
    void errorBannerNote() {
        ErrorBanner* banner = f->view->errorBanner();
        const auto titleShown = [banner] {
            const QList<QLabel*> labels = banner->findChildren<QLabel*>();
            return std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
                return label->isVisible() && label->text() == QStringLiteral("Something went wrong");
            });
        };
        const QString note = QStringLiteral("This conversation was not found. It may have been deleted.");
        f->state->setLastError(ChatErrorState{note, ChatErrorState::Kind::Note});
        f->settle();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->message(), note);
        QVERIFY(!titleShown());
        QVERIFY(!banner->retryButton()->isVisible());
        QVERIFY(banner->dismissButton()->isVisible());

        f->state->setLastError(ChatErrorState{QStringLiteral("Overloaded")});
        f->settle();
        QVERIFY(titleShown());
        QVERIFY(banner->retryButton()->isVisible());
    }

    void bannerCutsLongMessagesToThreeLines() {
        const QString longText = QStringLiteral("word ").repeated(400);
        const QFont font = Style::font(11);
        const QString shown = ErrorBanner::elideToLines(longText, font, 300, 3);
        QCOMPARE(shown.count(QLatin1Char('\n')), 2);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QCOMPARE(ErrorBanner::elideToLines(QStringLiteral("short"), font, 300, 3), QStringLiteral("short"));
        const QString lines = QStringLiteral("1\n2\n3\n4\n5");
        const QString cut = ErrorBanner::elideToLines(lines, font, 300, 3);
        QVERIFY(cut.startsWith(QStringLiteral("1\n2\n3")));
        QVERIFY(cut.endsWith(QChar(0x2026)));
    }

    void bannerContentIsCentredAndCapped_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("content");
        QTest::newRow("1000 wide") << 1000 << Style::kChatColumnWidth;
        QTest::newRow("500 wide") << 500 << 480;
    }
    void bannerContentIsCentredAndCapped() {
        QFETCH(int, width);
        QFETCH(int, content);
        ErrorBanner banner;
        banner.setMessage(QStringLiteral("Request failed"));
        banner.resize(width, 80);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QCOMPARE(banner.contentRow()->width(), content);
        QCOMPARE(banner.contentRow()->x(), (width - content) / 2);
    }

    // Tapping the chip replaces the draft, clears the suggestion and sends it.
    void suggestionChipSends() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), suggestion("Tell me more"), finishFrame()});
        QVERIFY(f->view->promptSuggestionChip()->isVisible());
        f->state->setInputDraft(QStringLiteral("half typed"));
        scriptAnswer({textDelta("More"), finishFrame()});
        QTest::mouseClick(f->view->promptSuggestionChip(), Qt::LeftButton);
        QVERIFY(!f->state->promptSuggestion().has_value());
        QCOMPARE(f->state->inputDraft(), QStringLiteral("Tell me more"));
        QTRY_COMPARE(f->state->messages().size(), 4);
        QCOMPARE(f->state->messages().at(2).text(), QStringLiteral("Tell me more"));
        QTRY_VERIFY(!f->state->isStreaming());
        QCOMPARE(f->state->inputDraft(), QString());
    }

    // The suggestion survives a new conversation and then starts it.
    void suggestionSurvivesNewConversation() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), suggestion("Next"), finishFrame()});
        QTest::keyClick(f->view.get(), Qt::Key_N, Qt::ControlModifier);
        f->settle();
        QCOMPARE(shownRows(*f->view), QStringLiteral("header hero chip composer"));
    }

    void keys() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), finishFrame()});
        f->state->setInputDraft(QStringLiteral("keep me"));
        const qint64 focus = f->state->focusInputRequest();
        QTest::keyClick(f->view.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(f->state->messages().isEmpty());
        QCOMPARE(f->state->inputDraft(), QStringLiteral("keep me"));
        QCOMPARE(f->state->focusInputRequest(), focus);

        const qint64 search = f->state->focusHistorySearchRequest();
        QTest::keyClick(f->view.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f->state->focusHistorySearchRequest(), search); // posted, not inside the key event
        QTRY_COMPARE(f->state->focusHistorySearchRequest(), search + 1);
    }

    // The row actions are in the Tab order, in the order they are drawn: the question's edit
    // pencil, then the answer's copy, votes, regenerate and continue; each shows while it has
    // the keyboard, also where it shows only under the pointer.
    void rowActionsTakeTheKeyboard() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), finishFrame()});
        QApplication::setActiveWindow(f->view.get());
        QVERIFY(QTest::qWaitForWindowActive(f->view.get()));
        f->view->messageList()->setFocus();
        QStringList reached;
        for (int i = 0; i < 40 && !reached.contains(QStringLiteral("continueButton")); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            reached.append(focused->objectName());
        }
        const QStringList expected{"editMessageButton", "copyMessageButton", "goodResponseButton",
                                   "badResponseButton", "regenerateButton",  "continueButton"};
        qsizetype at = -1;
        for (const QString& name : expected) {
            const qsizetype next = reached.indexOf(name, at + 1);
            QVERIFY2(next > at, qPrintable(name + " not reached in order: " + reached.join(' ')));
            at = next;
        }
        // Space acts: the vote is cast, and the keyboard stays on the button of the strip that
        // shows it.
        auto* up = f->view->findChild<SymbolButton*>("goodResponseButton");
        up->setFocus(Qt::TabFocusReason);
        QTest::keyClick(up, Qt::Key_Space);
        auto* focused = qobject_cast<SymbolButton*>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), QStringLiteral("goodResponseButton"));
        QCOMPARE(focused->symbol(), QStringLiteral("hand.thumbsup.fill"));
    }

    // Where the application has a "New Chat" command on Ctrl+N, it alone runs; the screen's
    // own key must not make the two ambiguous (Qt would then run neither).
    void newChatKeyLeavesTheApplicationCommandAlone() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), finishFrame()});
        // Like the menu commands of another window (the main window's, seen from the tray's).
        QWidget mainWindow;
        auto* command = new QAction(QStringLiteral("New Chat"), &mainWindow);
        mainWindow.addAction(command);
        mainWindow.show();
        QApplication::setActiveWindow(f->view.get());
        command->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        command->setShortcutContext(Qt::ApplicationShortcut);
        int triggered = 0;
        connect(command, &QAction::triggered, this, [&triggered] { ++triggered; });
        f->view->composer()->input()->setFocus();
        QTest::keyClick(f->view->composer()->input(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(triggered, 1);
        QCOMPARE(f->state->messages().size(), 2); // the command's job, not the screen's
    }

    // Keys the focused control does not use reach the screen.
    void keysFromTheComposer() {
        f->sendAndWait(QStringLiteral("Start"), {textDelta("Ok"), finishFrame()});
        f->view->composer()->input()->setFocus();
        QTest::keyClick(f->view->composer()->input(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(f->state->messages().isEmpty());
        const qint64 search = f->state->focusHistorySearchRequest();
        QTest::keyClick(f->view->composer()->input(), Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(f->state->focusHistorySearchRequest(), search + 1);
    }

    void focusRequestFocusesTheComposer() {
        f->view->errorBanner()->setFocus();
        QWidget other;
        other.show();
        QApplication::setActiveWindow(f->view.get());
        f->view->messageList()->setFocus();
        QVERIFY(!f->view->composer()->input()->hasFocus());
        f->state->requestInputFocus();
        QVERIFY(f->view->composer()->input()->hasFocus());
    }

    // However the edit box closes, typing goes on in the composer, not in whatever control
    // follows the box (a tool header of the answer below, the sidebar's buttons).
    void focusReturnsToTheComposerWhenTheEditBoxCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("send with Ctrl+Return") << "send";
        QTest::newRow("cancel with Escape") << "escape";
        QTest::newRow("Cancel button") << "cancel";
    }
    void focusReturnsToTheComposerWhenTheEditBoxCloses() {
        QFETCH(QString, how);
        f->sendAndWait(QStringLiteral("Edit me"),
                       {toolStart("c1", "read_file"), toolOutput("c1", "x"), textDelta("Ok"), finishFrame()});
        UserMessageRow* row = questionAt(*f->view, 0);
        QVERIFY(row);
        row->beginEdit();
        QVERIFY(row->editField()->hasFocus());
        scriptAnswer({textDelta("Again"), finishFrame()});
        if (how == "send") {
            QTest::keyClick(row->editField(), Qt::Key_Return, Qt::ControlModifier);
        } else if (how == "escape") {
            QTest::keyClick(row->editField(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(row->editCancelButton(), Qt::LeftButton);
        }
        QVERIFY(!f->view->editingMessageID());
        QVERIFY(f->view->composer()->input()->hasFocus());
        QTRY_VERIFY(!f->state->isStreaming());
    }

    // A new conversation id follows again and closes the edit box without sending.
    void conversationChangeResets() {
        f->sendAndWait(QStringLiteral("Edit me"), {textDelta("Ok"), finishFrame()});
        QTRY_VERIFY(f->state->conversationID().has_value());
        UserMessageRow* row = questionAt(*f->view, 0);
        QVERIFY(row);
        row->beginEdit();
        QVERIFY(f->view->editingMessageID().has_value());
        f->view->messageList()->setStickToBottom(false);
        const auto requests = devService().requests("POST", "/v1/chat").size();
        f->state->newConversation();
        QVERIFY(!f->view->editingMessageID().has_value());
        QVERIFY(f->view->stickToBottom());
        waitForRequestsSent(devService());
        QCOMPARE(devService().requests("POST", "/v1/chat").size(), requests);
    }

    // Each activation of the window reloads the conversation list; deactivation does not.
    void activationReloadsTheList() {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        // Activations the window system still holds and lists asked for earlier would count
        // as this activation's.
        QTRY_COMPARE(QGuiApplication::focusWindow(), other.windowHandle());
        f->settle();
        waitForRequestsSent(devService());
        devService().clearLog();
        QApplication::setActiveWindow(f->view.get());
        QTRY_COMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(1));
        QApplication::setActiveWindow(&other);
        waitForRequestsSent(devService());
        QCOMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(1));
    }
};

QTEST_MAIN(TestChatView)
#include "tst_chatview.moc"
