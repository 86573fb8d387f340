// The conversation list, opening stored conversations, delete, rename, previous/next and
// deep links.

#include "support/AppStateHarness.h"
#include "appstate/MemoryTrimmer.h"
#include "appstate/StoredMessages.h"
#include "stores/admin/AdminStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>

using namespace quelm;
using namespace quelm::test;

namespace {

// Two conversations the development service already holds; the tests below show that opening
// kWeather yields two messages whose second starts with a web_search tool call, that its listed
// title is "Weather in Lisbon", and that kReport serves as the conversation already on screen
// before a test acts.
const QString kReport = QStringLiteral("c0d1e2f3-0001-4a5b-9c6d-7e8f90a1b2c3");
const QString kWeather = QStringLiteral("c0d1e2f3-0002-4a5b-9c6d-7e8f90a1b2c3");

// The path a conversation's messages are fetched from, used both to script the service's answer
// and to count the GETs it logged; an id "c-odd" gives "/v1/conversations/c-odd/messages".
std::string messagesPath(const QString& id) {
    return "/v1/conversations/" + id.toStdString() + "/messages";
}

// The listed conversation ids in list order; a list not yet loaded (nullopt) is read as empty, so
// the result is then empty rather than an error.
QStringList ids(const AppState& state) {
    QStringList out;
    for (const auto& c : state.conversations().value_or(QList<ConversationSummary>{})) {
        out.append(c.id);
    }
    return out;
}

// A stored part with only its type set; rows that need text, tool fields or an error add them
// afterwards.
StoredPart part(const QString& type) {
    StoredPart p;
    p.type = type;
    return p;
}

} // namespace

// Tests AppState's handling of stored conversations against the development service; every test
// starts from a fresh signed-in session with the request log emptied, so request counts cover only
// what the test itself caused.
class TestAppStateConversations : public QObject {
    Q_OBJECT
    Session* m_session = nullptr;
    // Made by m_session; cleanup drops it before deleting the session, so the state never outlives
    // the session it came from.
    std::unique_ptr<AppState> m_state;

private slots:
    // Touches the development service once before the first test.
    void initTestCase() { devService(); }

    void init() {
        resetService();
        m_session = new Session;
        m_state = m_session->makeState();
        bootstrapSignedIn(*m_session, *m_state);
        // Cleared after the sign-in, so the bootstrap's own requests never show up in a test's
        // counts.
        devService().clearLog();
    }

    void cleanup() {
        m_state.reset();
        delete m_session;
        m_session = nullptr;
    }

    void convertStoredParts_data() {
        QTest::addColumn<StoredPart>("stored");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("isTool");
        // For a tool part the three fields are joined by "|", so an empty input and output read as
        // "name||".
        QTest::addColumn<QString>("text"); // text part: its text; tool part: "name|input|output"
        QTest::addColumn<bool>("failed");

        StoredPart text = part("text");
        text.text = "hello";
        QTest::newRow("text") << text << true << false << "hello" << false;
        StoredPart emptyText = part("text");
        emptyText.text = "";
        // An empty text and a missing text both drop the part: only a text part with something in
        // it is kept.
        QTest::newRow("empty text") << emptyText << false << false << "" << false;
        QTest::newRow("text without text") << part("text") << false << false << "" << false;
        StoredPart tool = part("dynamic-tool");
        tool.toolName = "search";
        tool.toolCallId = "call_1";
        // The object input is expected back as indented JSON with "/" left unescaped, and the
        // string output as its bare text "done".
        tool.input = AnyJSON::fromObject({{"q", AnyJSON::fromString("a/b")}});
        tool.output = AnyJSON::fromString("done");
        QTest::newRow("dynamic tool")
            << tool << true << true << "search|{\n  \"q\": \"a/b\"\n}|done" << false;
        // A tool part with no name keeps its type as the name, giving "tool||".
        QTest::newRow("bare tool") << part("tool") << true << true << "tool||" << false;
        StoredPart failed = part("dynamic-tool");
        failed.toolName = "read_file";
        // A string input shows as its bare text, and with no output the last field is empty.
        failed.input = AnyJSON::fromString("notes.md");
        failed.errorText = "File not found: notes.md";
        QTest::newRow("failed tool") << failed << true << true << "read_file|notes.md|" << true;
        StoredPart failedSilently = part("tool");
        // An error text that is present but empty still marks the call failed: its presence
        // decides, not its content.
        failedSilently.errorText = "";
        QTest::newRow("failed tool, empty error") << failedSilently << true << true << "tool||" << true;
        // Types match exactly and case-sensitively: a name folded into the type, an unknown type
        // such as reasoning, and "Text" are all dropped.
        QTest::newRow("tool with a name in its type") << part("tool-search") << false << false << "" << false;
        QTest::newRow("reasoning") << part("reasoning") << false << false << "" << false;
        QTest::newRow("type in other case") << part("Text") << false << false << "" << false;
    }
    void convertStoredParts() {
        QFETCH(StoredPart, stored);
        QFETCH(bool, kept);
        QFETCH(bool, isTool);
        QFETCH(QString, text);
        QFETCH(bool, failed);
        // Returns nullopt for a dropped part, so has_value is compared with the kept column before
        // anything else is read.
        const auto converted = convertStoredPart(stored);
        QCOMPARE(converted.has_value(), kept);
        if (!kept) {
            return;
        }
        QCOMPARE(converted->isTool(), isTool);
        if (!isTool) {
            QCOMPARE(converted->text, text);
            return;
        }
        const ToolCall& call = converted->tool;
        // Rebuilds the "name|input|output" form of the data column from the converted call.
        QCOMPARE(call.name + "|" + call.inputJSON + "|" + call.outputJSON, text);
        // As the streamed answer showed it.
        QCOMPARE(call.state, failed ? ToolState::Failed : ToolState::Completed);
        QCOMPARE(call.errorText, stored.errorText);
        // A stored call id is kept as it was; without one the call gets a fresh UUID, written in
        // upper case.
        if (stored.toolCallId) {
            QCOMPARE(call.callID, *stored.toolCallId);
        } else {
            QVERIFY(!QUuid::fromString(call.callID).isNull());
            QCOMPARE(call.callID, call.callID.toUpper());
        }
    }

    // Only the exact roles "user" and "assistant" are kept, and a message with no part that
    // converts is dropped as a whole.
    void convertStoredMessages_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<StoredPart>>("parts");
        QTest::addColumn<bool>("kept");
        StoredPart text = part("text");
        text.text = "x";
        QTest::newRow("user") << "user" << QList<StoredPart>{text} << true;
        QTest::newRow("assistant") << "assistant" << QList<StoredPart>{text, part("tool")} << true;
        QTest::newRow("system role") << "system" << QList<StoredPart>{text} << false;
        QTest::newRow("role in other case") << "User" << QList<StoredPart>{text} << false;
        QTest::newRow("no convertible part") << "assistant" << QList<StoredPart>{part("reasoning")} << false;
    }
    void convertStoredMessages() {
        QFETCH(QString, role);
        QFETCH(QList<StoredPart>, parts);
        QFETCH(bool, kept);
        // Built from id "m1"; only a non-null id is checked, with no branches and the user flag
        // following the role.
        const auto converted = convertStoredMessage(StoredUIMessage{"m1", role, parts});
        QCOMPARE(converted.has_value(), kept);
        if (kept) {
            QVERIFY(!converted->id.isNull());
            QVERIFY(!converted->branches);
            QCOMPARE(converted->isUser(), role == "user");
        }
    }

    void openConversation() {
        // Counts the loading flag's changes: one on and one off for a single open.
        QSignalSpy loading(m_state->transcript(), &Transcript::isLoadingConversationChanged);
        runTask(m_state->openConversation(kWeather));
        QCOMPARE(loading.count(), 2);
        QVERIFY(!m_state->isLoadingConversation());
        QCOMPARE(m_state->conversationID(), std::optional(kWeather));
        QCOMPARE(m_state->messages().size(), 2);
        const ChatMessage& answer = m_state->messages()[1];
        QCOMPARE(answer.parts.size(), 2);
        QVERIFY(answer.parts[0].isTool());
        QCOMPARE(answer.parts[0].tool.callID, QStringLiteral("call_7f3a"));
        QCOMPARE(answer.parts[0].tool.name, QStringLiteral("web_search"));
        // The opened conversation is also written to the session's cache, id and both messages.
        QCOMPARE(m_session->cache().value("conversationID").toString(), kWeather);
        QCOMPARE(m_session->cache().value("messages").toArray().size(), 2);

        // Opening it again while it is shown asks nothing.
        runTask(m_state->openConversation(kWeather));
        // One GET in all: the second open of the conversation on screen was answered without the
        // service.
        QCOMPARE(devService().requests("GET", messagesPath(kWeather)).size(), size_t(1));
    }

    void emptyStoredConversationOpensEmpty() {
        devService().script(
            "GET", messagesPath("c-odd"),
            plainAnswer(200, R"([{"id":"1","role":"system","parts":[{"type":"text","text":"x"}]},
                                                 {"id":"2","role":"user","parts":[{"type":"tool-x"}]}])"));
        runTask(m_state->openConversation("c-odd"));
        QVERIFY(m_state->messages().isEmpty());
        QCOMPARE(m_state->conversationID(), std::optional<QString>("c-odd"));
        // Empty, so opening it again fetches again.
        runTask(m_state->openConversation("c-odd"));
        // An empty conversation is not taken as already shown, so the second open fetched again.
        QCOMPARE(devService().requests("GET", messagesPath("c-odd")).size(), size_t(2));
    }

    // A failed open leaves the requested conversation open, empty and with its error: nothing
    // of the one shown before can then be retried, edited or answered in its place. The copy on
    // disk stays; Retry fetches the requested one again. A conversation the service does not
    // know is said to be missing, as a note that offers no Retry.
    void failedOpenShowsTheRequestedConversation_data() {
        QTest::addColumn<int>("status");
        // A 404 is expected as a Note with this text, and a 500 as a Failure, which Retry is then
        // tested on.
        QTest::addColumn<QString>("note"); // empty for a failure that Retry may mend
        QTest::newRow("server error") << 500 << "";
        QTest::newRow("no such conversation")
            << 404 << "This conversation was not found. It may have been deleted.";
    }
    void failedOpenShowsTheRequestedConversation() {
        QFETCH(int, status);
        QFETCH(QString, note);
        // Opened first so that a previous conversation, and its copy in the cache, exist when the
        // failing open comes.
        runTask(m_state->openConversation(kReport));
        m_state->setLastError(ChatErrorState{QStringLiteral("an earlier error")});
        // The failing answer serves only the first fetch; the Retry below finds the service's
        // stored messages.
        devService().script("GET", messagesPath(kWeather), plainAnswer(status, "", 1));
        runTask(m_state->openConversation(kWeather));
        QVERIFY(m_state->messages().isEmpty());
        QCOMPARE(m_state->conversationID(), std::optional(kWeather));
        QVERIFY(m_state->lastError());
        QVERIFY(!m_state->lastError()->message.isEmpty());
        QVERIFY(m_state->lastError()->message != QStringLiteral("an earlier error"));
        QVERIFY(!m_state->isLoadingConversation());
        // The cache still holds the earlier conversation: a failed open does not overwrite the
        // copy on disk.
        QCOMPARE(m_session->cache().value("conversationID").toString(), kReport);
        if (!note.isEmpty()) {
            QCOMPARE(m_state->lastError(), std::optional(ChatErrorState{note, ChatErrorState::Kind::Note}));
            return;
        }
        QCOMPARE(m_state->lastError()->kind, ChatErrorState::Kind::Failure);

        m_state->startRetry();
        QTRY_VERIFY(!m_state->messages().isEmpty());
        // Retry of a failed open fetches the messages again and sends nothing to the chat
        // endpoint; the two GETs are the failed one and the retry.
        QVERIFY(devService().requests("POST", "/v1/chat").empty());
        QCOMPARE(devService().requests("GET", messagesPath(kWeather)).size(), size_t(2));
        QCOMPARE(m_state->conversationID(), std::optional(kWeather));
        QVERIFY(!m_state->messages().isEmpty());
        // The error went with the failed open.
        QVERIFY(!m_state->lastError());
    }

    // A slow open that completes after the user moved on is dropped, whether its answer was
    // still on its way or in, its messages being converted on a worker; the slow conversation
    // is never shown, not even for a moment.
    void staleOpenIsDropped_data() {
        // "answer" holds the service's reply on a gate; "converting" lets the reply arrive but
        // keeps the conversion of its messages queued on the worker pool.
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("then");
        QTest::newRow("answer on its way, a newer open") << "answer" << "open";
        QTest::newRow("answer on its way, a new chat") << "answer" << "new";
        QTest::newRow("converting, a newer open") << "converting" << "open";
        QTest::newRow("converting, a new chat") << "converting" << "new";
    }
    void staleOpenIsDropped() {
        QFETCH(QString, held);
        QFETCH(QString, then);
        QStringList shown;
        // Records the transcript at each model reset, joined by "|", so a flash of the slow
        // conversation is caught even if it is replaced at once.
        const auto showing = connect(m_state->transcript(), &QAbstractItemModel::modelReset, this,
                                     [&] { shown.append(transcript(*m_state).join(u'|')); });
        auto slow =
            plainAnswer(200, R"([{"id":"1","role":"user","parts":[{"type":"text","text":"slow"}]}])", 1);
        auto answerHeld = std::make_shared<dev::Gate>();
        if (held == "answer") {
            slow.gate = answerHeld;
        } else {
            // The gate not used for this row is opened beforehand, so opening it again later
            // changes nothing.
            answerHeld->open();
        }
        devService().script("GET", messagesPath(kReport), slow);

        // The worker threads are held busy, so the conversion waits its turn until released.
        QThreadPool* workers = QThreadPool::globalInstance();
        const int threads = workers->maxThreadCount();
        // Restores the pool's size even when a check fails and the test returns early.
        auto restoreWorkers = qScopeGuard([workers, threads] { workers->setMaxThreadCount(threads); });
        auto workersHeld = std::make_shared<dev::Gate>();
        if (held == "converting") {
            // With one worker, taken by a task that waits on workersHeld, the conversion queues
            // behind it until that gate opens.
            workers->setMaxThreadCount(1);
            workers->start([workersHeld] { workersHeld->pass(); });
            // Waits until the blocking task is really waiting, so the worker is surely taken
            // before the open starts.
            QTRY_COMPARE(workersHeld->waiting(), 1);
        } else {
            workersHeld->open();
        }
        bool answered = false;
        const auto answering =
            connect(&HTTP::manager(), &QNetworkAccessManager::finished, this, [&](QNetworkReply* reply) {
                // Set once a finished reply for kReport's messages is seen, that is, the answer is
                // in and only its conversion is outstanding.
                answered = answered || reply->url().path().endsWith(QString::fromStdString(messagesPath(kReport)));
            });
        // Disconnects both lambdas on any exit, since they capture locals of this test by
        // reference.
        auto disconnectAll = qScopeGuard([&] {
            disconnect(showing);
            disconnect(answering);
        });

        // Started without waiting, so the user can move on while it is held.
        auto first = start(m_state->openConversation(kReport));
        QVERIFY(m_state->isLoadingConversation());
        if (held == "answer") {
            QTRY_COMPARE(answerHeld->waiting(), 1);
        } else {
            QTRY_VERIFY(answered);
        }
        std::optional<Started> second;
        if (then == "open") {
            second = start(m_state->openConversation(kWeather));
        } else {
            // A new chat is immediate and ends the loading state at once, unlike a newer open.
            m_state->newConversation();
            QVERIFY(!m_state->isLoadingConversation());
        }
        // Both gates open only after the user moved on, so the stale open completes late in either
        // stage.
        answerHeld->open();
        workersHeld->open();
        QTRY_VERIFY(first.isDone());
        if (second) {
            QTRY_VERIFY(second->isDone());
        }
        // A newer open leaves its own conversation shown; a new chat leaves none.
        QCOMPARE(m_state->conversationID(), then == "open" ? std::optional(kWeather) : std::nullopt);
        QVERIFY(!shown.join(u'|').contains(QStringLiteral("slow")));
        QVERIFY(!m_state->isLoadingConversation());
    }

    void openWhileStreamingDoesNothing() {
        // The answer stalls after its first delta, so the stream stays running while the open is
        // tried.
        scriptAnswer({textDelta("thinking")}, /*stall=*/true);
        m_state->setInputDraft("hi");
        auto sending = start(m_state->send());
        QTRY_COMPARE(m_state->messages().last().text(), QStringLiteral("thinking"));
        runTask(m_state->openConversation(kWeather));
        // No GET was made: an open during streaming is ignored outright.
        QVERIFY(devService().requests("GET", messagesPath(kWeather)).empty());
        // Cancelled so the send task ends before cleanup destroys the state.
        m_state->streamTask()->cancel();
        QTRY_VERIFY(sending.isDone());
    }

    void listLoadFailures() {
        // A session of its own, so its bootstrap can meet a failing list, which init's bootstrap
        // did not.
        Session session;
        auto state = session.makeState();
        session.storeSession();
        devService().script("GET", "/v1/conversations", plainAnswer(500, "", 1));
        runTask(state->session()->bootstrap(CancelToken()));
        // A failed first load leaves an empty list rather than none.
        QCOMPARE(state->conversations(), std::optional(QList<ConversationSummary>{}));

        runTask(state->conversationList()->load());
        const QStringList loaded = ids(*state);
        // The service's default answer then lists five conversations.
        QCOMPARE(loaded.size(), 5);
        QSignalSpy changed(state.get(), &AppState::conversationsChanged);
        devService().script("GET", "/v1/conversations", plainAnswer(200, "not json", 1));
        runTask(state->conversationList()->load());
        // An unparsable answer keeps the loaded list and emits no change at all.
        QCOMPARE(ids(*state), loaded);
        QCOMPARE(changed.count(), 0);
    }

    void deleteConversation_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("fails");
        QTest::newRow("another one") << false << false;
        QTest::newRow("the open one") << true << false;
        QTest::newRow("failing") << false << true;
    }
    void deleteConversation() {
        QFETCH(bool, open);
        QFETCH(bool, fails);
        runTask(m_state->openConversation(open ? kWeather : kReport));
        // Cleared after the open, so only requests made by the delete are counted.
        devService().clearLog();
        if (fails) {
            devService().script("DELETE", "/v1/conversations/" + kWeather.toStdString(),
                                plainAnswer(500, ""));
        }
        const QStringList before = transcript(*m_state);
        QSignalSpy changed(m_state.get(), &AppState::conversationsChanged);
        runTask(m_state->conversationList()->deleteConversation(kWeather));
        QVERIFY(changed.count() >= 1);
        // Removed from the list at once; only a failed delete puts it back, by fetching the list
        // once more, which the GET count checks.
        QCOMPARE(ids(*m_state).contains(kWeather), fails); // a failure brings it back
        QCOMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(fails ? 1 : 0));
        if (open) {
            QVERIFY(m_state->messages().isEmpty());
            QVERIFY(!m_state->conversationID());
            // Deleting the conversation on screen also empties the transcript, forgets its id and
            // removes the cache.
            QVERIFY(!m_session->hasCache());
        } else {
            QCOMPARE(transcript(*m_state), before);
        }
    }

    void deletingTheOpenConversationStopsItsAnswer() {
        runTask(m_state->openConversation(kWeather));
        // Stalls the answer in kWeather, so its stream is still running when the delete comes.
        scriptAnswer({textDelta("partial")}, /*stall=*/true, kWeather.toStdString());
        m_state->setInputDraft("more");
        auto sending = start(m_state->send());
        QTRY_COMPARE(m_state->messages().last().text(), QStringLiteral("partial"));
        runTask(m_state->conversationList()->deleteConversation(kWeather));
        // The delete cancels the running answer, so the send task ends without the test cancelling
        // it.
        QTRY_VERIFY(sending.isDone());
        QVERIFY(!m_state->isStreaming());
        QVERIFY(m_state->messages().isEmpty());
        QVERIFY(!m_state->conversationID());
        QVERIFY(!m_session->hasCache());
    }

    void renameConversation_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown"); // empty: unchanged, nothing sent
        QTest::newRow("trimmed") << "  Trip \n" << false << "Trip";
        QTest::newRow("blank") << " \n\t " << false << "";
        // Trimmed titles are sent and shown; a blank one sends nothing; a failing PATCH refetches
        // the list, which keeps the old title.
        QTest::newRow("failing") << "Trip" << true << "";
    }
    void renameConversation() {
        QFETCH(QString, title);
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        if (fails) {
            devService().script("PATCH", "/v1/conversations/" + kWeather.toStdString(), plainAnswer(500, ""));
        }
        runTask(m_state->conversationList()->renameConversation(kWeather, title));
        const QList<ConversationSummary> list = *m_state->conversations();
        const auto entry =
            std::find_if(list.begin(), list.end(), [](const auto& c) { return c.id == kWeather; });
        // Assumes kWeather is in the list; the entry is dereferenced without a check.
        QCOMPARE(entry->title, std::optional<QString>(shown.isEmpty() ? "Weather in Lisbon" : shown));
        const auto sent = devService().requests("PATCH", "/v1/conversations/" + kWeather.toStdString());
        QCOMPARE(sent.size(), size_t(title.trimmed().isEmpty() ? 0 : 1));
        // A scripted answer leaves the body unread, so the sent title is checked only where the
        // default service answered.
        if (!sent.empty() && !fails) { // a scripted answer leaves the body unread
            QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(sent[0].body)).object(),
                     QJsonObject({{"title", title.trimmed()}}));
        }
        QCOMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(fails ? 1 : 0));
    }

    void adjacentConversation_data() {
        QTest::addColumn<int>("openIndex"); // -1: none open
        QTest::addColumn<int>("offset");
        // With five conversations, next from none opens the first, and there is no wrapping at
        // either end.
        QTest::addColumn<int>("expected"); // -1: nothing opened
        QTest::newRow("none open, next") << -1 << 1 << 0;
        QTest::newRow("none open, previous") << -1 << -1 << -1;
        QTest::newRow("middle, previous") << 2 << -1 << 1;
        QTest::newRow("middle, next") << 2 << 1 << 3;
        QTest::newRow("last, next") << 4 << 1 << -1;
        QTest::newRow("first, previous") << 0 << -1 << -1;
    }
    void adjacentConversation() {
        QFETCH(int, openIndex);
        QFETCH(int, offset);
        QFETCH(int, expected);
        const QStringList list = ids(*m_state);
        QCOMPARE(list.size(), 5);
        if (openIndex >= 0) {
            runTask(m_state->openConversation(list[openIndex]));
        }
        devService().clearLog();
        runTask(m_state->selectAdjacentConversation(offset));
        if (expected < 0) {
            // Nothing to open means no request of any kind and the open conversation, if any,
            // stays.
            QVERIFY(devService().requests().empty());
            QCOMPARE(m_state->conversationID(),
                     openIndex >= 0 ? std::optional(list[openIndex]) : std::nullopt);
        } else {
            QCOMPARE(m_state->conversationID(), std::optional(list[expected]));
        }
    }

    void deepLinks_data() {
        QTest::addColumn<QString>("link");
        // The draft starts as "kept"; a link's text goes after it, separated by a blank line.
        QTest::addColumn<QString>("draft");  // the draft afterwards; it starts as "kept"
        QTest::addColumn<bool>("newChat");   // the open transcript was replaced by a new chat
        QTest::addColumn<int>("focus");      // focus requests made
        QTest::addColumn<QString>("opened"); // conversation opened, or empty
        QTest::newRow("new") << "quelm://new"
                             << "kept" << true << 1 << "";
        // The draft stays; the link's text goes after it.
        QTest::newRow("new with text") << "quelm://new?text=Hello%20there%3F"
                                       << "kept\n\nHello there?" << true << 1 << "";
        QTest::newRow("new with empty text") << "quelm://new?text="
                                             << "kept" << true << 1 << "";
        // Only the first text item is read, so an empty first item adds nothing even when a later
        // one has text.
        QTest::newRow("first text empty") << "quelm://new?text=&text=second"
                                          << "kept" << true << 1 << "";
        QTest::newRow("other items only") << "quelm://new?q=1"
                                          << "kept" << true << 1 << "";
        QTest::newRow("chat") << "quelm://chat/" + kWeather << "kept" << false << 0 << kWeather;
        QTest::newRow("chat without id") << "quelm://chat"
                                         << "kept" << false << 0 << "";
        QTest::newRow("chat slash") << "quelm://chat/"
                                    << "kept" << false << 0 << "";
        // A path whose only segment is "chat", like a missing or empty id, opens nothing.
        QTest::newRow("chat named chat") << "quelm://chat/chat"
                                         << "kept" << false << 0 << "";
        QTest::newRow("other host") << "quelm://settings/x"
                                    << "kept" << false << 0 << "";
        // Without "//" the link has no host and is ignored.
        QTest::newRow("no host") << "quelm:new"
                                 << "kept" << false << 0 << "";
    }
    void deepLinks() {
        QFETCH(QString, link);
        QFETCH(QString, draft);
        QFETCH(bool, newChat);
        QFETCH(int, focus);
        QFETCH(QString, opened);
        // A conversation is open and a draft typed before the link, so ignored links can be seen
        // to leave both alone.
        runTask(m_state->openConversation(kReport));
        m_state->setInputDraft("kept");
        // Followed while another section shows: a link that does something brings the chat into
        // view, one that is ignored leaves the section alone.
        m_state->setSelectedSection(AppState::Section::Profile);
        runTask(m_state->handleURL(QUrl(link)));
        QCOMPARE(m_state->inputDraft(), draft);
        QCOMPARE(m_state->focusInputRequest(), focus);
        // The section switches to Chat only when the link started a chat or opened one; an ignored
        // link leaves Profile.
        QCOMPARE(m_state->selectedSection(), newChat || !opened.isEmpty() ? AppState::Section::Chat
                                                                           : AppState::Section::Profile);
        if (newChat) {
            QVERIFY(m_state->messages().isEmpty());
            QVERIFY(!m_state->conversationID());
        } else {
            // An ignored or new-chat-free link keeps kReport open with its messages.
            QCOMPARE(m_state->conversationID(), std::optional(opened.isEmpty() ? kReport : opened));
            QVERIFY(!m_state->messages().isEmpty());
        }
    }

    // The id is the last segment as it was escaped in the link: an escaped "/" belongs to the id.
    void chatLinkIds_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::newRow("escaped slash") << "quelm://chat/a%2Fb"
                                       << "a/b";
        // Only the last segment counts, so the leading "x" is not part of the id.
        QTest::newRow("escaped slash after another segment") << "quelm://chat/x/a%2Fb"
                                                             << "a/b";
        QTest::newRow("escaped slash, blank and question mark") << "quelm://chat/a%2Fb%20c%3F"
                                                                << "a/b c?";
        QTest::newRow("escaped letters") << "quelm://chat/%C3%A9t%C3%A9"
                                         << "été";
    }
    void chatLinkIds() {
        QFETCH(QString, link);
        QFETCH(QString, id);
        // Copies the service's first conversation under the decoded id, so messages come back only
        // if that whole id, slash included, reached the service.
        devService().withState([&](dev::DevState& s) {
            dev::DevConversation copy = s.conversations.front();
            copy.id = id;
            s.conversations.push_back(copy);
        });
        runTask(m_state->handleURL(QUrl(link)));
        QCOMPARE(m_state->conversationID(), std::optional(id));
        // The service found it under the whole id.
        QVERIFY(!m_state->messages().isEmpty());
    }

    // What is no longer shown is let go: leaving the administration console drops its user
    // list, and that and a replaced transcript each hand the freed memory back to the system
    // once, a moment later. Moving between other sections releases nothing.
    void releasesWhatIsNoLongerShown() {
        // The state owns a MemoryTrimmer child; each emission of trimmed counts one hand-back of
        // memory.
        auto* trimmer = m_state->findChild<MemoryTrimmer*>();
        QVERIFY(trimmer);
        QSignalSpy trimmed(trimmer, &MemoryTrimmer::trimmed);
        m_state->setSelectedSection(AppState::Section::Admin);
        devService().script(
            "GET", "/v1/admin/users",
            plainAnswer(200, R"({"users":[{"id":"u1","email":"a@b","workspace_count":1}]})", 1));
        runTask(m_state->admin()->loadUsers());
        QVERIFY(m_state->admin()->users());
        m_state->setSelectedSection(AppState::Section::Profile);
        // Leaving the console drops the user list, and one trim follows a moment later.
        QCOMPARE(m_state->admin()->users(), std::nullopt);
        QTRY_COMPARE(trimmed.count(), 1);
        m_state->setSelectedSection(AppState::Section::Chat);
        // Moving from Profile to Chat drops nothing, so no trim is pending.
        QVERIFY(!trimmer->isPending());

        runTask(m_state->openConversation(kWeather));
        // Opening a conversation replaces the transcript, giving the second trim; the new chat
        // replacing it again gives the third.
        QTRY_COMPARE(trimmed.count(), 2);
        m_state->newConversation();
        QTRY_COMPARE(trimmed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestAppStateConversations)
#include "tst_appstate_conversations.moc"
