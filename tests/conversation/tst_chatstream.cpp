/*
 * Integration tests for ChatStream against an in-process development service. Each slot scripts an
 * answer for POST /v1/chat, or lets the service's agent answer. It then drains the event sequence
 * through consume() and checks the logged events, the error, the requests the service recorded
 * and, where relevant, standard output. initTestCase starts the service, puts its base URL in the
 * environment and then builds FakeAuth, APIClient and ChatStream. init resets scripts, logs,
 * state, the refresh counter, the token and the timeout before every slot, so no slot depends on
 * another.
 */
#include "conversation/ChatHTTPError.h"
#include "conversation/ChatLineTooLongError.h"
#include "conversation/ChatStream.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "service/auth/AuthError.h"
#include "service/HTTP.h"
#include "support/MemoryTokenStore.h"
#include "support/QtWarnings.h"
#include "core/errors/URLError.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <unistd.h>

using namespace quelm;
using dev::ScriptedResponse;

namespace {

// Refresh that hands out tokens the development service accepts, or fails as an expired
// session; counts its calls.
class FakeAuth : public AuthClient {
public:
    // Tokens are kept in an in-memory store.
    explicit FakeAuth(QObject* parent)
        : AuthClient(std::make_shared<test::MemoryTokenStore>(), parent) {}

    dev::DevService* service = nullptr;
    bool expired = false;
    int calls = 0;

    // The counter goes up before anything can throw, so a failed refresh is counted too. The
    // one-millisecond timer makes the refresh finish on a later event-loop turn rather than at
    // once.
    QCoro::Task<Tokens> refresh() override {
        ++calls;
        QTimer tick;
        tick.start(1);
        co_await tick;
        if (expired) {
            // With expired set, refresh throws a session-expired error instead of handing out
            // tokens; refreshFailure and agentRequiresAuthorization use this.
            throw AuthError::sessionExpired();
        }
        // service must be set before the first refresh. The tokens come from the service, so it
        // accepts them.
        const auto [access, refresh] = service->issueTokens();
        co_return Tokens{QString::fromStdString(access), QStringLiteral("Bearer"), 3600,
                         QString::fromStdString(refresh)};
    }
};

// What one stream produced: the callback's calls ("id:<value>") and the events, in order,
// then how it ended.
struct Outcome {
    QStringList log;
    std::exception_ptr error;

    // Returns an empty string when the sequence ended without an error, which is what the success
    // checks compare against.
    QString errorDescription() const {
        if (!error) {
            return {};
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // Only std::exception is caught here; any other exception propagates out of the call.
            return describeError(e);
        }
    }
    // Whether the sequence ended with the cancellation error.
    bool endedByCancellation() const {
        if (!error) {
            return false;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return isCancellation(e);
        }
    }
    // Returns null when there is no error or it is not an E. The match is copied into a
    // thread-local, so the pointer stays valid after the catch. The next errorAs<E> for the same E
    // on this thread overwrites it.
    template <typename E> const E* errorAs() const {
        if (!error) {
            return nullptr;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            static thread_local std::optional<E> keep;
            keep.emplace(e);
            return &*keep;
        } catch (...) {
            return nullptr;
        }
    }
};

// Consumes a stream. After `cancelAfter` events the token is cancelled (iteration goes on);
// after `stopAfter` events the loop is left and the sequence dropped. `log` shows the progress
// while it runs.
QCoro::Task<Outcome> consume(ChatStream* stream, QList<ChatMessage> messages,
                             std::optional<QString> conversationID, CancelToken cancel, int cancelAfter,
                             int stopAfter,
                             std::shared_ptr<QStringList> log = std::make_shared<QStringList>()) {
    // log is shared so a test can watch the progress while the task runs, as transportErrors does.
    // It is copied into the outcome at the end, even when the stream threw.
    Outcome outcome;
    try {
        // The conversation-id callback writes "id:<id>" into the same log, so its position
        // relative to the events shows up in the checks.
        auto events = stream->stream(
            std::move(messages), std::move(conversationID), [log](QString id) { log->append("id:" + id); },
            cancel);
        int count = 0;
        // Both begin() and ++ are awaited, because each step may wait for more bytes from the
        // network.
        for (auto it = co_await events.begin(); it != events.end(); co_await ++it) {
            log->append((*it).debugText());
            ++count;
            // Cancelling does not leave the loop; the tests expect the sequence to end on its own
            // after that. With the default -1 neither branch is ever taken, because count starts
            // at 1.
            if (count == cancelAfter) {
                cancel.cancel();
            }
            if (count == stopAfter) {
                // Leaving the loop drops the sequence while it is still open;
                // stoppingEarlyAbortsTheTransfer checks that this aborts the transfer.
                break;
            }
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.log = *log;
    co_return outcome;
}

QList<ChatMessage> question(const QString& text = QStringLiteral("Hello")) {
    return {ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText(text)})};
}

// Cuts body at the given offsets into the chunks a scripted answer sends.
std::vector<std::string> cut(const QByteArray& body, const QList<int>& offsets) {
    // Offsets must ascend. For body "abcdef" and offsets {2, 4} the chunks are "ab", "cd" and
    // "ef"; with no offsets the whole body is one chunk.
    std::vector<std::string> chunks;
    int from = 0;
    for (int offset : offsets) {
        chunks.push_back(body.mid(from, offset - from).toStdString());
        from = offset;
    }
    chunks.push_back(body.mid(from).toStdString());
    return chunks;
}

// Everything written to standard output while it lives.
class StdoutCapture {
public:
    // stdout is flushed first, so earlier buffered output is not captured. File descriptor 1 is
    // then pointed at a temporary file, and the original is kept in m_saved.
    StdoutCapture() {
        std::fflush(stdout);
        m_file.open();
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
    // Flushes, puts the original stdout back, and reads the file from its start. Nothing else
    // restores stdout, so every capture must be finished exactly once.
    QString finish() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Invalid JSON, or JSON that is not an object, gives an empty object.
QJsonObject jsonOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// How many answers of the scripted agent ended early ("abortedStreams") or completely.
int chatCounter(dev::DevService& service, const char* key) {
    // Reads the counter under the service's state access; a missing key gives 0.
    return service.withState([key](dev::DevState& s) { return s.extras["chat"].value(key).toInt(); });
}

// A scripted answer as the service streams it: an event stream, which the service never
// compresses (a compressed answer would only arrive in bursts).
ScriptedResponse eventStream() {
    ScriptedResponse response;
    response.contentType = "text/event-stream";
    return response;
}

// By default the body is a single finish frame with status 200. Tests pass other statuses and
// bodies for error answers.
ScriptedResponse finishing(int status = 200, std::string body = "{\"type\":\"finish\"}\n") {
    ScriptedResponse response = eventStream();
    response.status = status;
    response.body = std::move(body);
    return response;
}

// Every thread of the global pool held until open() (or the end of the scope): work handed to
// the pool meanwhile cannot even start.
class HeldPool {
public:
    // One blocking job is started per pool thread, and the constructor waits until all have
    // signalled started. From then on, every thread is busy until open().
    HeldPool()
        : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i) {
            // The semaphores outlive this object: a job may still be returning from its wait.
            QThreadPool::globalInstance()->start([started = m_started, opened = m_opened] {
                started->release();
                opened->acquire();
            });
        }
        m_started->acquire(m_threads);
    }
    // The destructor releases the threads, so a failing test cannot leave the global pool blocked.
    ~HeldPool() { open(); }
    // open() can be called more than once; m_isOpen makes sure the threads are released only once.
    void open() {
        if (!m_isOpen) {
            m_isOpen = true;
            m_opened->release(m_threads);
        }
    }

private:
    const int m_threads;
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_opened = std::make_shared<QSemaphore>();
    bool m_isOpen = false;
};

// What Qt says when a reply is read or failed after it was aborted.
const QStringList kAbortedReplyWarnings{QStringLiteral("device not open"),
                                        QStringLiteral("must only be called once")};

// The chat requests the client has sent that are still open.
int openChatRequests() {
    // Counts the replies parented to the shared manager whose path is /v1/chat and that have not
    // finished. aLongTranscriptIsEncodedOnAWorker uses it to show that no request has gone out
    // yet.
    int open = 0;
    for (const QNetworkReply* reply : HTTP::manager().findChildren<QNetworkReply*>()) {
        if (reply->url().path() == QStringLiteral("/v1/chat") && !reply->isFinished()) {
            ++open;
        }
    }
    return open;
}

} // namespace

class TestChatStream : public QObject {
    Q_OBJECT

    dev::DevService m_service;
    FakeAuth* m_auth = nullptr;
    APIClient* m_api = nullptr;
    ChatStream* m_stream = nullptr;

    // Runs consume to completion on the calling thread. The defaults are one user question
    // "Hello", no conversation id, a fresh token, and no cancelling or stopping.
    Outcome run(QList<ChatMessage> messages = question(),
                std::optional<QString> conversationID = std::nullopt, CancelToken cancel = CancelToken(),
                int cancelAfter = -1, int stopAfter = -1) {
        return test::runTask(consume(m_stream, std::move(messages), std::move(conversationID), cancel,
                                     cancelAfter, stopAfter));
    }

    // Every scripted answer is bound to POST /v1/chat, the only route these tests use.
    void scriptChat(ScriptedResponse response) { m_service.script("POST", "/v1/chat", std::move(response)); }

private slots:
    void initTestCase() {
        // start() returns the port it listens on, or a non-positive value when it could not start.
        const int port = m_service.start();
        QVERIFY(port > 0);
        // The base URL goes into the environment before the client objects are built.
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        m_auth = new FakeAuth(this);
        m_auth->service = &m_service;
        m_api = new APIClient(m_auth, this);
        m_stream = new ChatStream(m_api, this);
    }

    void init() {
        // Clears everything an earlier slot left behind: scripts, the request log and the service
        // state.
        m_service.clearScripts();
        m_service.clearLog();
        m_service.resetState();
        m_auth->calls = 0;
        m_auth->expired = false;
        // Every slot starts with a token the service accepts, unless it clears or replaces it. The
        // timeout is set back to 60 s because transportErrors lowers it.
        m_api->setAccessToken(QString::fromStdString(m_service.issueTokens().first));
        HTTP::setTimeoutMs(60'000);
    }

    void cleanupTestCase() {
        // Open keep-alive connections are dropped before the service stops.
        HTTP::manager().clearConnectionCache();
        m_service.stop();
    }

    // Raw answer bodies, cut into chunks at the given byte offsets, and the events they give.
    void frames_data() {
        // The rows document the line rules. Each line is one JSON frame, and a leading "data: "
        // with its space is removed once. Blank lines are skipped. A malformed line, or a known
        // key of the wrong type, drops only that line. Unknown types are ignored. CR, LF and CRLF
        // all end a line, and chunk boundaries may fall anywhere, even inside a UTF-8 sequence.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("cuts");
        QTest::addColumn<QStringList>("events");

        const QByteArray hello = R"({"type":"text-delta","delta":"hi"})";
        QTest::newRow("prefix and no prefix give the same event")
            << "data: " + hello + "\n" + hello + "\n"
            << QList<int>{} << QStringList{R"(textDelta("hi"))", R"(textDelta("hi"))"};
        QTest::newRow("prefix without blank is not a frame")
            << "data:" + hello + "\ndata: {\"type\":\"finish\"}\n"
            << QList<int>{} << QStringList{"finish"};
        QTest::newRow("prefix only, blank and whitespace lines")
            << "data: \n\n   \ndata: " + hello + "\n"
            << QList<int>{} << QStringList{R"(textDelta("hi"))"};
        // After one "data: " is removed, the rest still starts with "data: " and is not JSON, so
        // no event comes out.
        QTest::newRow("prefix is removed once") << "data: data: " + hello + "\n"
                                                << QList<int>{} << QStringList{};
        QTest::newRow("missing type, then reading goes on")
            << R"({"delta":"x"})"
               "\n" +
                   hello + "\n"
            << QList<int>{} << QStringList{R"(textDelta("hi"))"};
        QTest::newRow("null type") << QByteArray(R"({"type":null,"delta":"x"})") << QList<int>{}
                                   << QStringList{};
        QTest::newRow("number under delta, then reading goes on")
            << R"({"type":"text-delta","delta":5})"
               "\n" +
                   hello
            << QList<int>{} << QStringList{R"(textDelta("hi"))"};
        // toolName must be a string even in a text-delta frame that does not use it.
        QTest::newRow("wrong type under an unrelated key spoils the line")
            << QByteArray(R"({"type":"text-delta","delta":"x","toolName":7})") << QList<int>{}
            << QStringList{};
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"type":"text-delta","id":"t1","delta":"x","extra":{"a":[1]}})") << QList<int>{}
            << QStringList{R"(textDelta("x"))"};
        // None of these lines is a JSON object, so each is skipped; the last one is also
        // truncated.
        QTest::newRow("not an object")
            << QByteArray("[1,2]\n\"finish\"\n42\nnot json\n{\"type\":") << QList<int>{} << QStringList{};
        // An empty delta still gives an event; an absent or null delta drops the frame.
        QTest::newRow("text-delta empty, absent, null") << QByteArray(R"({"type":"text-delta","delta":""})"
                                                                      "\n"
                                                                      R"({"type":"text-delta"})"
                                                                      "\n"
                                                                      R"({"type":"text-delta","delta":null})")
                                                        << QList<int>{} << QStringList{R"(textDelta(""))"};
        QTest::newRow("tool-input-start needs id and name")
            << QByteArray(R"({"type":"tool-input-start","toolCallId":"c1"})"
                          "\n"
                          R"({"type":"tool-input-start","toolName":"search"})"
                          "\n"
                          R"({"type":"tool-input-start","toolCallId":"c1","toolName":"search"})")
            << QList<int>{} << QStringList{R"(toolStart("c1", "search"))"};
        // Object input is rewritten as indented JSON with its keys sorted and "/" left unescaped.
        QTest::newRow("tool input as sorted JSON, slash unescaped")
            << QByteArray(R"({"type":"tool-input-available","toolCallId":"c1","input":{"b":1,"a":"x/y"}})")
            << QList<int>{}
            << QStringList{"toolInput(\"c1\", \"{\\n  \\\"a\\\": \\\"x/y\\\",\\n  \\\"b\\\": 1\\n}\")"};
        // A string input is used as it stands. A number or an absent input gives an empty string,
        // and a frame without toolCallId gives no event.
        QTest::newRow("tool input string, number, absent, no id")
            << QByteArray(
                   "{\"type\":\"tool-input-available\",\"toolCallId\":\"c1\",\"input\":\"plain \\\"q\\\"\"}"
                   "\n"
                   R"({"type":"tool-input-available","toolCallId":"c2","input":3})"
                   "\n"
                   R"({"type":"tool-input-available","toolCallId":"c3"})"
                   "\n"
                   R"({"type":"tool-input-available","input":"x"})")
            << QList<int>{}
            << QStringList{"toolInput(\"c1\", \"plain \\\"q\\\"\")", R"(toolInput("c2", ""))",
                           R"(toolInput("c3", ""))"};
        // Array output is pretty-printed; null and boolean outputs give an empty string.
        QTest::newRow("tool output array, null, boolean")
            << QByteArray(R"({"type":"tool-output-available","toolCallId":"c1","output":[1,{"k":null}]})"
                          "\n"
                          R"({"type":"tool-output-available","toolCallId":"c2","output":null})"
                          "\n"
                          R"({"type":"tool-output-available","toolCallId":"c3","output":true})")
            << QList<int>{}
            << QStringList{"toolOutput(\"c1\", \"[\\n  1,\\n  {\\n    \\\"k\\\": null\\n  }\\n]\")",
                           R"(toolOutput("c2", ""))", R"(toolOutput("c3", ""))"};
        // A missing errorText defaults to "tool error". A frame without toolCallId is dropped.
        QTest::newRow("tool-output-error with and without text")
            << QByteArray(R"({"type":"tool-output-error","toolCallId":"c1","errorText":"denied"})"
                          "\n"
                          R"({"type":"tool-output-error","toolCallId":"c2"})"
                          "\n"
                          R"({"type":"tool-output-error","errorText":"no id"})")
            << QList<int>{}
            << QStringList{R"(toolError("c1", "denied"))", R"(toolError("c2", "tool error"))"};
        // An error frame without text defaults to "stream error".
        QTest::newRow("error with and without text")
            << QByteArray(R"({"type":"error","errorText":"overloaded"})"
                          "\n"
                          R"({"type":"error"})")
            << QList<int>{} << QStringList{R"(error("overloaded"))", R"(error("stream error"))"};
        // Only a non-empty summary gives a progress event; an empty one, a missing one or a
        // missing data object gives nothing.
        QTest::newRow("progress notes")
            << QByteArray(R"({"type":"data-agent_progress","data":{"summary":"Searching"}})"
                          "\n"
                          R"({"type":"data-agent_progress","data":{"summary":""}})"
                          "\n"
                          R"({"type":"data-agent_progress","data":{}})"
                          "\n"
                          R"({"type":"data-agent_progress"})"
                          "\n"
                          R"({"type":"data-agent_progress","data":{"suggestion":"x"}})")
            << QList<int>{} << QStringList{R"(agentProgress("Searching"))"};
        QTest::newRow("data of the wrong type spoils the line")
            << QByteArray(R"({"type":"data-agent_progress","data":"Searching"})"
                          "\n"
                          R"({"type":"data-agent_progress","data":{"summary":"a","suggestion":1}})")
            << QList<int>{} << QStringList{};
        QTest::newRow("suggestions")
            << QByteArray(R"({"type":"data-prompt_suggestion","data":{"suggestion":"Try this"}})"
                          "\n"
                          R"({"type":"data-prompt_suggestion","data":{"suggestion":""}})"
                          "\n"
                          R"({"type":"data-prompt_suggestion","data":{"summary":"x"}})")
            << QList<int>{} << QStringList{R"(promptSuggestion("Try this"))"};
        // Types must match exactly, in both case and punctuation; "start" gives no event.
        QTest::newRow("types compare exactly") << QByteArray(R"({"type":"Finish"})"
                                                             "\n"
                                                             R"({"type":"text_delta","delta":"x"})"
                                                             "\n"
                                                             R"({"type":"start"})")
                                               << QList<int>{} << QStringList{};
        // finish does not end the reading: later frames are still delivered.
        QTest::newRow("frames after finish still come")
            << QByteArray(R"({"type":"finish"})"
                          "\n"
                          R"({"type":"text-delta","delta":"late"})"
                          "\n"
                          R"({"type":"error"})"
                          "\n"
                          R"({"type":"finish"})")
            << QList<int>{}
            << QStringList{"finish", R"(textDelta("late"))", R"(error("stream error"))", "finish"};
        QTest::newRow("CR, LF and CRLF") << "data: " + hello + "\r" + hello + "\n" + hello + "\r\n" + hello
                                         << QList<int>{} << QStringList(4, R"(textDelta("hi"))");
        // The cut lands right after the first CR. The LF in the next chunk must not produce an
        // extra event.
        QTest::newRow("CRLF cut between CR and LF")
            << hello + "\r\n" + hello + "\r\n"
            << QList<int>{int(hello.size()) + 1} << QStringList(2, R"(textDelta("hi"))");
        // é is two bytes, € three and the emoji four. The cuts fall after the first byte of é, the
        // second byte of € and the third byte of the emoji.
        const QByteArray accented =
            "data: {\"type\":\"text-delta\",\"delta\":\"h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"}\n";
        const int e = accented.indexOf("\xc3") + 1;
        const int euro = accented.indexOf("\xe2") + 2;
        const int smile = accented.indexOf("\xf0") + 3;
        QTest::newRow("cuts inside multi-byte characters")
            << accented << QList<int>{e, euro, smile}
            << QStringList{QStringLiteral("textDelta(\"h\u00e9 \u20ac \U0001F600\")")};
        // The cut at 3 falls inside "data: ", and the cuts at 8 and 20 fall inside the JSON.
        QTest::newRow("cuts inside the prefix and the JSON")
            << "data: " + hello + "\n"
            << QList<int>{3, 8, 20} << QStringList{R"(textDelta("hi"))"};
        // A final line without a line break is still read when the body ends.
        QTest::newRow("last line without a break")
            << hello << QList<int>{} << QStringList{R"(textDelta("hi"))"};
        QTest::newRow("bytes that are not UTF-8 become U+FFFD")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"a\xff"
                          "b\"}")
            << QList<int>{} << QStringList{QStringLiteral("textDelta(\"a\uFFFDb\")")};
        QTest::newRow("escaped characters")
            << QByteArray("{\"type\":\"text-delta\",\"delta\":\"line\\nnext \\u00e9 \\ud83d\\ude00\"}")
            << QList<int>{} << QStringList{QStringLiteral("textDelta(\"line\\nnext \u00e9 \U0001F600\")")};
    }
    void frames() {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, cuts);
        QFETCH(QStringList, events);
        // Each piece is sent as its own chunk. Every row must end without an error, with exactly
        // the listed events.
        ScriptedResponse response = eventStream();
        response.chunks = cut(body, cuts);
        scriptChat(response);

        const Outcome outcome = run();
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log, events);
    }

    void requestBody_data() {
        // "u:" makes a user message; anything else makes an assistant message.
        QTest::addColumn<QStringList>("texts"); // "u:" or "a:" + text
        QTest::addColumn<bool>("hasID");
        QTest::addColumn<QString>("conversationID");
        QTest::addColumn<QStringList>("sent"); // role + ":" + text of each message sent
        QTest::newRow("new conversation")
            << QStringList{"u:Hi"} << false << QString() << QStringList{"user:Hi"};
        QTest::newRow("empty id is still sent")
            << QStringList{"u:Hi"} << true << QString() << QStringList{"user:Hi"};
        // An id with a space, a slash and a non-ASCII letter is sent verbatim.
        QTest::newRow("id sent") << QStringList{"u:Hi", "a:Hello!", "u:More"} << true << "conv 1/é"
                                 << QStringList{"user:Hi", "assistant:Hello!", "user:More"};
        // Messages with only whitespace are left out, and the text that is sent is not trimmed.
        QTest::newRow("blank messages left out, text untrimmed")
            << QStringList{"u: \n\t ", "a:", "u:  spaced \n"} << false << QString()
            << QStringList{"user:  spaced \n"};
    }
    void requestBody() {
        QFETCH(QStringList, texts);
        QFETCH(bool, hasID);
        QFETCH(QString, conversationID);
        QFETCH(QStringList, sent);
        QList<ChatMessage> messages;
        for (const QString& t : texts) {
            messages.append(
                ChatMessage::make(t.startsWith("u:") ? ChatMessage::Role::User : ChatMessage::Role::Assistant,
                                  {MessagePart::makeText(t.mid(2))}));
        }
        // A tool part adds nothing to the text that is sent.
        ToolCall call;
        call.callID = "c1";
        messages.last().parts.append(MessagePart::makeTool(call));
        // The scripted agent answers: unlike a scripted reply it reads and logs the body.
        const Outcome outcome = run(messages, hasID ? std::optional<QString>(conversationID) : std::nullopt);
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log.last(), QStringLiteral("finish"));

        const auto requests = m_service.requests("POST", "/v1/chat");
        QCOMPARE(requests.size(), size_t(1));
        const auto& request = requests.front();
        QCOMPARE(request.header("Content-Type"), std::string("application/json"));
        QCOMPARE(request.header("Authorization"), "Bearer " + m_api->accessToken()->toStdString());
        const QJsonObject body = jsonOf(request.body);
        // conversation_id is present exactly when an id was given, even an empty one.
        QCOMPARE(body.contains("conversation_id"), hasID);
        if (hasID) {
            QCOMPARE(body.value("conversation_id").toString(), conversationID);
        }
        // Besides messages, the body holds conversation_id when an id was given, and nothing else.
        QCOMPARE(body.keys().size(), hasID ? 2 : 1);
        QStringList actual;
        for (const auto& item : body.value("messages").toArray()) {
            const QJsonObject m = item.toObject();
            // QJsonObject returns its keys sorted, so the list compares in alphabetical order.
            QCOMPARE(m.keys(), (QStringList{"id", "parts", "role"}));
            const QString id = m.value("id").toString();
            // 36 characters is a UUID without braces; together with the upper-case check this
            // matches uuidText.
            QCOMPARE(id.size(), 36);
            QCOMPARE(id, id.toUpper());
            const QJsonArray parts = m.value("parts").toArray();
            // One text part per message: the appended tool part is not sent.
            QCOMPARE(parts.size(), 1);
            QCOMPARE(parts.at(0).toObject().value("type").toString(), QStringLiteral("text"));
            actual << m.value("role").toString() + ":" + parts.at(0).toObject().value("text").toString();
        }
        QCOMPARE(actual, sent);
        // Ids are those of the messages sent.
        QCOMPARE(body.value("messages").toArray().last().toObject().value("id").toString(),
                 uuidText(messages.last().id));
    }

    // The header name is matched without regard to case. The callback runs before the events with
    // the header's value, and not at all when the header is absent.
    void conversationHeader_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("lower case") << "x-conversation-id"
                                    << "c-1" << QStringList{"id:c-1", "finish"};
        QTest::newRow("capitalised") << "X-Conversation-ID"
                                     << "c-2" << QStringList{"id:c-2", "finish"};
        QTest::newRow("absent") << ""
                                << "" << QStringList{"finish"};
    }
    void conversationHeader() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, log);
        ScriptedResponse response = finishing();
        if (!name.isEmpty()) {
            response.headers.emplace_back(name.toStdString(), value.toStdString());
        }
        scriptChat(response);
        QCOMPARE(run().log, log);
    }

    void statusErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expectedBody");
        // Any status other than 200 fails, even 201 or 204, and even when the body holds valid
        // frames.
        QTest::newRow("204 empty") << 204 << QByteArray() << "";
        QTest::newRow("500 empty") << 500 << QByteArray() << "";
        QTest::newRow("201 with frames")
            << 201 << QByteArray("{\"type\":\"finish\"}\n") << "{\"type\":\"finish\"}";
        // The body in the error is trimmed of surrounding whitespace.
        QTest::newRow("trimmed") << 503 << QByteArray(" \n busy now \r\n") << "busy now";
        // A body that is not valid UTF-8 is reported as "<no body>".
        QTest::newRow("not UTF-8") << 502 << QByteArray("bad \xff byte") << "<no body>";
        // 2 spaces + 4093 'a' + "bc" + 903 'z' is 5000 bytes. The first 4097 bytes end right after
        // "bc", and trimming removes the spaces.
        QByteArray big = "  " + QByteArray(4093, 'a') + "bc" + QByteArray(903, 'z');
        QTest::newRow("5000 bytes: the first 4097, trimmed") << 500 << big << QString(4093, 'a') + "bc";
        // 4096 'a' plus the two bytes of é is 4098 bytes. The 4097-byte cut splits é, so the text
        // is invalid and becomes "<no body>".
        QByteArray cutChar = QByteArray(4096, 'a') + "\xc3\xa9";
        QTest::newRow("character cut at the limit") << 500 << cutChar << "<no body>";
        // 4095 'a' plus é ends exactly at byte 4097, so é is kept and "tail" is cut off.
        QByteArray fits = QByteArray(4095, 'a') + "\xc3\xa9" + "tail";
        QTest::newRow("character ending at the limit") << 500 << fits << QString(4095, 'a') + QChar(0xe9);
    }
    void statusErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedBody);
        ScriptedResponse response;
        response.status = status;
        response.body = body.toStdString();
        response.contentType = "text/plain";
        scriptChat(response);

        // ChatStream writes the failed status and body to stdout; the capture collects it for the
        // check below.
        StdoutCapture capture;
        const Outcome outcome = run();
        const QString out = capture.finish();

        const auto* error = outcome.errorAs<ChatHTTPError>();
        QVERIFY2(error, qPrintable(outcome.errorDescription()));
        QCOMPARE(error->status(), status);
        QCOMPARE(error->body(), expectedBody);
        QCOMPARE(error->description(),
                 QStringLiteral("Chat request failed (HTTP %1): ").arg(status) + expectedBody);
        QVERIFY(outcome.log.isEmpty());
        const QString line =
            QStringLiteral("[ChatStream] /v1/chat HTTP %1 \u2014 body: ").arg(status) + expectedBody;
        QVERIFY2(out.split('\n').contains(line), qPrintable(out.left(300)));
        // Only a 401 leads to a refresh.
        QCOMPARE(m_auth->calls, 0);
    }

    void unauthorizedOnceRefreshes() {
        // The service answers the first chat request with 401 once. The client must refresh and
        // retry with the new token, which makes two requests.
        m_service.unauthorizedOnce("POST", "/v1/chat");
        const QString oldToken = *m_api->accessToken();

        const Outcome outcome = run();
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log.last(), QStringLiteral("finish"));
        QCOMPARE(m_auth->calls, 1);
        QVERIFY(m_api->accessToken() && *m_api->accessToken() != oldToken);
        const auto requests = m_service.requests("POST", "/v1/chat");
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(requests[0].header("Authorization"), "Bearer " + oldToken.toStdString());
        QCOMPARE(requests[1].header("Authorization"), "Bearer " + m_api->accessToken()->toStdString());
    }

    // Without a token the first request goes out bare; the service's 401 leads to the refresh.
    void noTokenUsesTheRefresh() {
        // With no token, the first request carries no Authorization header.
        m_api->setAccessToken(std::nullopt);
        const Outcome outcome = run();
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log.last(), QStringLiteral("finish"));
        QCOMPARE(m_auth->calls, 1);
        const auto requests = m_service.requests("POST", "/v1/chat");
        QCOMPARE(requests.size(), size_t(2));
        QVERIFY(!requests[0].hasHeader("Authorization"));
        QCOMPARE(requests[1].header("Authorization"), "Bearer " + m_api->accessToken()->toStdString());
    }

    void unauthorizedTwice() {
        // Every request gets the scripted 401. After one refresh and one retry, the second 401
        // surfaces as the error. The capture keeps the logged line out of the test output.
        scriptChat(finishing(401, R"({"error":"still no"})"));
        StdoutCapture capture;
        const Outcome outcome = run();
        capture.finish();
        const auto* error = outcome.errorAs<ChatHTTPError>();
        QVERIFY(error);
        QCOMPARE(error->status(), 401);
        QCOMPARE(error->body(), QStringLiteral(R"({"error":"still no"})"));
        QCOMPARE(m_auth->calls, 1);
        QCOMPARE(m_service.requests("POST", "/v1/chat").size(), size_t(2));
    }

    void refreshFailure() {
        // The refresh throws session-expired. The error passes through unchanged, no retry is sent
        // and the old token stays.
        m_auth->expired = true;
        m_service.unauthorizedOnce("POST", "/v1/chat");
        const QString token = *m_api->accessToken();
        const Outcome outcome = run();
        QVERIFY(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& e) {
            QVERIFY(isSessionExpired(e));
        }
        QCOMPARE(m_auth->calls, 1);
        QCOMPARE(m_service.requests("POST", "/v1/chat").size(), size_t(1));
        QCOMPARE(*m_api->accessToken(), token);
    }

    void transportErrors_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("code");
        // The code is stored as an int to fit the column and cast back in the test.
        QTest::newRow("dropped connection") << true << int(URLError::Code::NetworkConnectionLost);
        QTest::newRow("stalled answer times out") << false << int(URLError::Code::TimedOut);
    }
    // The events before a transport failure stay; an unfinished last line is lost with it.
    void transportErrors() {
        QFETCH(bool, drop);
        QFETCH(int, code);
        // Collects Qt warnings, so the test can check that none of the aborted-reply warnings
        // appear.
        test::QtWarnings warnings;
        ScriptedResponse response = eventStream();
        // The last chunk has no line break, so its finish frame is lost when the transfer fails.
        response.chunks = {"{\"type\":\"text-delta\",\"delta\":\"a\"}\n",
                           "{\"type\":\"text-delta\",\"delta\":\"b\"}\n", "{\"type\":\"finish\"}"};
        response.dropConnection = drop;
        response.stall = !drop;
        // The gate lets chunks through one release() at a time, or all of them once open() is
        // called.
        auto chunks = std::make_shared<dev::Gate>();
        response.chunkGate = chunks;
        scriptChat(response);
        // For a stall, all chunks go out at once and then nothing more arrives. The 300 ms timeout
        // is what ends the answer.
        if (!drop) {
            chunks->open();
            HTTP::setTimeoutMs(300); // what ends the stalled answer
        }

        auto log = std::make_shared<QStringList>();
        // The task is created here and run later, so the loop below can feed it chunk by chunk
        // while watching log.
        auto running = consume(m_stream, question(), std::nullopt, CancelToken(), -1, -1, log);
        if (drop) {
            // Chunk by chunk, each once the client has taken in the one before: a close that
            // arrives in one read with the headers makes Qt take a cut chunked body for a
            // complete one.
            for (int events = 1; events <= 2; ++events) {
                chunks->release();
                QTRY_COMPARE(log->size(), events);
            }
            chunks->open();
        }
        // Both cases keep the two deltas received before the failure and end with a URLError of
        // the row's code.
        const Outcome outcome = test::runTask(std::move(running));
        QCOMPARE(outcome.log, (QStringList{R"(textDelta("a"))", R"(textDelta("b"))"}));
        const auto* error = outcome.errorAs<URLError>();
        QVERIFY2(error, qPrintable(outcome.errorDescription()));
        QCOMPARE(int(error->code()), code);
        // Waits until the service has seen all requests before the warnings are checked.
        test::waitForRequestsSent(m_service);
        QCOMPARE(warnings.matching(kAbortedReplyWarnings), QStringList());
    }

    // A service that closes the connection on the question without a word may have it already:
    // the question is not sent again behind the caller's back, on a new connection or an old one.
    void closedWithoutAnAnswer_data() {
        QTest::addColumn<bool>("keptAlive");
        QTest::newRow("new connection") << false;
        QTest::newRow("connection kept alive") << true;
    }
    void closedWithoutAnAnswer() {
        QFETCH(bool, keptAlive);
        // Starts with no pooled connection, so the "new connection" row really opens one.
        HTTP::manager().clearConnectionCache();
        if (keptAlive) {
            // An answered request leaves its connection open for the next one.
            test::waitForRequestsSent(m_service);
        }
        ScriptedResponse hangUp;
        hangUp.hangUp = true;
        // Only one request is hung up on; a resend would get the service's normal answer and show
        // up in the log.
        hangUp.times = 1;
        scriptChat(hangUp);
        // The log is cleared after the keep-alive request, so only requests from this run are
        // counted.
        m_service.clearLog();

        const Outcome outcome = run();
        QVERIFY(outcome.log.isEmpty());
        const auto* error = outcome.errorAs<URLError>();
        QVERIFY2(error, qPrintable(outcome.errorDescription()));
        QCOMPARE(int(error->code()), int(URLError::Code::NetworkConnectionLost));
        test::waitForRequestsSent(m_service);
        // Exactly one request means the question was not sent again.
        QCOMPARE(m_service.requests("POST", "/v1/chat").size(), size_t(1));
    }

    // A burst of small events, most of them queued before the consumer runs, is handed over
    // whole and in order, without the stack growing with the number of events.
    void burstOfEvents() {
        ScriptedResponse response = eventStream();
        QStringList expected;
        // 2000 chunks of 100 frames give 200,000 one-letter deltas cycling through a to z,
        // followed by one finish.
        for (int chunk = 0; chunk < 2000; ++chunk) {
            std::string piece;
            for (int i = 0; i < 100; ++i) {
                const char letter = char('a' + (chunk * 100 + i) % 26);
                piece += std::string("{\"type\":\"text-delta\",\"delta\":\"") + letter + "\"}\n";
                expected.append(QStringLiteral("textDelta(\"%1\")").arg(QLatin1Char(letter)));
            }
            response.chunks.push_back(std::move(piece));
        }
        response.chunks.push_back("{\"type\":\"finish\"}\n");
        expected.append("finish");
        scriptChat(response);

        // A real event loop: the stream returns to it often, and a polling wait would sleep
        // at every return.
        std::optional<Outcome> outcome;
        QEventLoop loop;
        // Named: the coroutine reads its captures from the lambda, which must outlive it.
        auto run = [&]() -> QCoro::Task<void> {
            outcome = co_await consume(m_stream, question(), std::nullopt, CancelToken(), -1, -1);
            loop.quit();
        };
        auto consumer = run();
        // The two-minute timer only ends a hung run; the QVERIFY below then fails.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit); // only against a hang
        // If the consumer has already finished by the time it first suspends, the loop is not
        // entered.
        if (!outcome) {
            loop.exec();
        }
        QVERIFY(outcome);
        QCOMPARE(outcome->errorDescription(), QString());
        QCOMPARE(outcome->log.size(), expected.size());
        QCOMPARE(outcome->log, expected);
    }

    // A line longer than 8 MiB ends the stream with a clear error; earlier events stay.
    void overlongLine() {
        const qsizetype limit = 8 * 1024 * 1024;
        ScriptedResponse response = eventStream();
        response.chunks = {"{\"type\":\"text-delta\",\"delta\":\"kept\"}\n"};
        // sent takes the values 0, 1, …, 8 MiB, which is nine chunks of 1 MiB with no line break:
        // one 9 MiB line, over the limit.
        for (qsizetype sent = 0; sent <= limit; sent += 1024 * 1024) {
            response.chunks.push_back(std::string(1024 * 1024, 'x'));
        }
        response.chunks.push_back("\n{\"type\":\"finish\"}\n");
        scriptChat(response);

        const Outcome outcome = run();
        // The delta read before the long line is kept, and the finish frame after it never
        // arrives.
        QCOMPARE(outcome.log, QStringList{R"(textDelta("kept"))"});
        const auto* error = outcome.errorAs<ChatLineTooLongError>();
        QVERIFY2(error, qPrintable(outcome.errorDescription()));
        QCOMPARE(error->description(),
                 QStringLiteral("The answer was cut off: the service sent a line longer than 8 MiB."));
    }

    void lineAtTheLimitIsRead() {
        const qsizetype limit = 8 * 1024 * 1024;
        ScriptedResponse response = eventStream();
        // A line of exactly 8 MiB is accepted. It is not JSON, so it is skipped and only finish
        // remains.
        response.body = std::string(limit, 'x') + "\n{\"type\":\"finish\"}\n";
        scriptChat(response);
        const Outcome outcome = run();
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log, QStringList{"finish"});
    }

    // The scripted agent of the development service, end to end.
    void agentAnswer() {
        const Outcome outcome = run(question("How do I greet?"));
        QCOMPARE(outcome.errorDescription(), QString());
        // The first log entry is the id callback: "id:" followed by an id the agent gives out.
        QVERIFY(outcome.log.first().startsWith("id:conv_"));
        // mid(3) drops the "id:" prefix.
        const QString conversationID = outcome.log.first().mid(3);
        QCOMPARE(outcome.log.last(), QStringLiteral("finish"));
        // Counts the log entries that begin with the given event name.
        auto count = [&](const char* prefix) {
            return std::count_if(outcome.log.begin(), outcome.log.end(),
                                 [prefix](const QString& s) { return s.startsWith(QLatin1String(prefix)); });
        };
        QCOMPARE(count("toolStart("), 2);
        QCOMPARE(count("toolInput("), 2);
        QCOMPARE(count("toolOutput("), 1);
        QCOMPARE(count("toolError("), 1);
        QVERIFY(count("agentProgress(") >= 2);
        QCOMPARE(count("promptSuggestion("), 1);
        QVERIFY(count("textDelta(") > 20);

        // The conversation is stored under the announced id, and a follow-up joins it.
        const auto stored = m_service.withState([&](dev::DevState& s) { return s.conversations.front(); });
        QCOMPARE(stored.id, conversationID);
        QCOMPARE(stored.title, std::optional<QString>("How do I greet?"));
        QCOMPARE(stored.messages.size(), 2);
        QCOMPARE(stored.messages.at(0).toObject().value("role").toString(), QStringLiteral("user"));
        const QJsonArray parts = stored.messages.at(1).toObject().value("parts").toArray();
        QCOMPARE(parts.at(0).toObject().value("type").toString(), QStringLiteral("dynamic-tool"));
        QVERIFY(parts.last().toObject().value("text").toString().contains("```python"));

        // The follow-up passes the stored id. The conversation then holds the two earlier messages
        // plus the new question and its answer.
        const Outcome second = run(question("And again?"), conversationID);
        QCOMPARE(second.log.first(), "id:" + conversationID);
        const auto again = m_service.withState([&](dev::DevState& s) { return s.conversations.front(); });
        QCOMPARE(again.id, conversationID);
        QCOMPARE(again.messages.size(), 4);
    }

    void agentRequiresAuthorization() {
        m_auth->expired = true;
        // A token the service never issued is rejected, and with expired set the refresh fails
        // too. The stream ends with an error after one request.
        m_api->setAccessToken(QStringLiteral("at_not_issued"));
        const Outcome outcome = run();
        QVERIFY(outcome.error);
        QCOMPARE(m_service.requests("POST", "/v1/chat").size(), size_t(1));
    }

    // The consumer leaving its loop drops the sequence: the transfer is aborted, which the
    // service sees as an answer that could not be written to the end.
    void stoppingEarlyAbortsTheTransfer_data() {
        QTest::addColumn<bool>("viaToken");
        QTest::newRow("sequence dropped") << false;
        QTest::newRow("token cancelled") << true;
    }
    void stoppingEarlyAbortsTheTransfer() {
        QFETCH(bool, viaToken);
        test::QtWarnings warnings;
        // Enough frames for the three events the client takes, far fewer than the answer has;
        // the rest wait until the client is gone.
        auto frames = std::make_shared<dev::Gate>();
        // Ten frames are released in advance; the rest of the agent's answer waits at the gate.
        frames->release(10);
        m_service.withState([&frames](dev::DevState& s) { s.chatFrameGate = frames; });
        CancelToken token;
        // viaToken cancels after the third event, and the other row leaves the loop after the
        // third event.
        const Outcome outcome =
            viaToken ? run(question(), std::nullopt, token, 3) : run(question(), std::nullopt, token, -1, 3);
        // After a cancellation the sequence ends normally and nothing more arrives.
        QCOMPARE(outcome.errorDescription(), QString());
        // The id callback plus three events.
        QCOMPARE(outcome.log.size(), 1 + 3);
        // Once a later request is answered the client has closed this connection; the rest of
        // the answer then meets a client that is gone.
        test::waitForRequestsSent(m_service);
        // Opening the gate lets the agent write the rest of the answer, after the client has
        // closed the connection.
        frames->open();
        // Waits up to 10 s for the service to count one aborted answer.
        QTRY_COMPARE_WITH_TIMEOUT(chatCounter(m_service, "abortedStreams"), 1, 10000);
        QCOMPARE(chatCounter(m_service, "completedStreams"), 0);
        QCOMPARE(warnings.matching(kAbortedReplyWarnings), QStringList());
    }

    // A long transcript's body is encoded on a worker: the request cannot go out while every
    // worker is busy, and the caller, the GUI thread, goes on meanwhile.
    void aLongTranscriptIsEncodedOnAWorker_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("sent once encoded") << false;
        QTest::newRow("cancelled while encoded") << true;
    }
    void aLongTranscriptIsEncodedOnAWorker() {
        QFETCH(bool, cancelled);
        QList<ChatMessage> messages;
        // 400 messages of 200 letters each, alternating user and assistant roles.
        for (int i = 0; i < 400; ++i) {
            messages.append(ChatMessage::make(i % 2 ? ChatMessage::Role::Assistant : ChatMessage::Role::User,
                                              {MessagePart::makeText(QString(200, QLatin1Char('a' + i % 26)))}));
        }
        // The development service's agent answers: unlike a scripted reply it reads and logs the
        // body.
        HeldPool pool;
        CancelToken token;
        auto running = consume(m_stream, messages, std::nullopt, token, -1, -1);
        // While the body cannot be encoded, no chat request is open.
        QCOMPARE(openChatRequests(), 0);
        if (cancelled) {
            // Ends the answer at once, without waiting for a worker.
            token.cancel();
        } else {
            pool.open();
        }
        const Outcome outcome = test::runTask(std::move(running));
        // Also releases the pool in the cancelled row; open() does nothing when called again.
        pool.open();
        if (cancelled) {
            QVERIFY(outcome.log.isEmpty());
            QVERIFY(outcome.endedByCancellation());
            // The body encoded after the end is not sent.
            QThreadPool::globalInstance()->waitForDone();
            test::waitForRequestsSent(m_service);
            QCOMPARE(m_service.requests("POST", "/v1/chat").size(), size_t(0));
            return;
        }
        QCOMPARE(outcome.errorDescription(), QString());
        QCOMPARE(outcome.log.last(), QStringLiteral("finish"));
        const auto requests = m_service.requests("POST", "/v1/chat");
        QCOMPARE(requests.size(), size_t(1));
        // The body sent is byte for byte what requestBody builds for the same messages.
        QCOMPARE(QByteArray::fromStdString(requests.front().body), ChatStream::requestBody(messages, std::nullopt));
    }

    // Cancelling before the answer's headers arrive ends with the cancellation error.
    void cancelWhileOpening() {
        ScriptedResponse response = finishing();
        auto held = std::make_shared<dev::Gate>();
        // The gate holds the scripted answer before its headers go out.
        response.gate = held;
        scriptChat(response);
        CancelToken token;
        auto running = consume(m_stream, question(), std::nullopt, token, -1, -1);
        // Waits until the service is holding the request, so the cancellation falls before the
        // headers arrive.
        QTRY_COMPARE(held->waiting(), 1);
        token.cancel();
        const Outcome outcome = test::runTask(std::move(running));
        // The gate is opened after the run, so the service can finish the held answer.
        held->open();
        QVERIFY(outcome.log.isEmpty());
        QVERIFY(outcome.endedByCancellation());
    }
};

// A main without a GUI: the network code and coroutines need only the core event loop.
QTEST_GUILESS_MAIN(TestChatStream)
#include "tst_chatstream.moc"
