// Sending, the streamed answer and its endings, continue, regenerate, edits into branches.

#include "support/AppStateHarness.h"

#include "appstate/AnswerStream.h"
#include "support/QtWarnings.h"
#include "support/TestBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

// A part as compact text: "text:<text>" or "tool:<name>:<state>[:<error>]".
QStringList parts(const QList<MessagePart>& list) {
    // Each part becomes one string in list order, so a whole answer can be checked with a single
    // QStringList comparison.
    QStringList out;
    for (const MessagePart& p : list) {
        if (p.isText()) {
            out.append("text:" + p.text);
            continue;
        }
        // Any state other than Running and Completed prints as "failed".
        const char* state = p.tool.state == ToolState::Running     ? "running"
                            : p.tool.state == ToolState::Completed ? "completed"
                                                                   : "failed";
        // The error text is appended only when one is set, so a failed tool without text reads
        // "tool:fetch:failed".
        out.append("tool:" + p.tool.name + ":" + state +
                   (p.tool.errorText ? ":" + *p.tool.errorText : QString()));
    }
    return out;
}

// Flattens a message's parts with the list overload above.
QStringList parts(const ChatMessage& message) {
    return parts(message.parts);
}

// The status of the chat request on its way, once its headers are in; 0 before.
int chatStatus() {
    // Scans the replies owned by the shared network manager and takes the first one for /v1/chat
    // that is still unfinished, so a reply that has already ended is never read. The status
    // attribute is unset until headers arrive, and toInt() turns that into 0.
    for (const QNetworkReply* reply : HTTP::manager().findChildren<QNetworkReply*>()) {
        if (reply->url().path() == QStringLiteral("/v1/chat") && !reply->isFinished()) {
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        }
    }
    // Also 0 when no chat request is in flight at all.
    return 0;
}

// Makes the session unrecoverable. The chat call gets a 401 and the token refresh that follows
// gets invalid_grant, so the tests using this expect a logged-out session with no access token.
void refuseTheSession() {
    devService().script("POST", "/v1/chat", plainAnswer(401, R"({"error":"unauthorized"})"));
    devService().script("POST", "/auth/oauth2/token", plainAnswer(400, R"({"error":"invalid_grant"})"));
}

} // namespace

// Each test function gets a fresh Session and AppState from init(), already signed in and with an
// empty request log. cleanup() demands that no answer is still streaming.
class TestAppStateStreaming : public QObject {
    Q_OBJECT
    Session* m_session = nullptr;
    // Created by m_session->makeState(). cleanup() resets it before deleting the session, so the
    // state never outlives the session it came from.
    std::unique_ptr<AppState> m_state;

    // Sends a draft and waits for the whole answer.
    void sendAndWait(const QString& text) {
        // runTask waits for the send task to finish. A blank draft makes send return without any
        // request.
        m_state->setInputDraft(text);
        runTask(m_state->send());
    }

private slots:
    void initTestCase() { devService(); }

    void init() {
        // Order matters: the service is reset before the new session bootstraps against it.
        resetService();
        m_session = new Session;
        m_state = m_session->makeState();
        bootstrapSignedIn(*m_session, *m_state);
        // Clears the sign-in traffic so that request counts in tests see only what the test itself
        // caused.
        devService().clearLog();
    }

    void cleanup() {
        // Checked before teardown, so a test that leaves a stream running fails instead of hiding
        // it.
        QVERIFY(!m_state->isStreaming());
        m_state.reset();
        delete m_session;
        m_session = nullptr;
    }

    void sendTrimsAndRefusesBlankDrafts_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        // Spaces, tabs and newlines only: the draft stays exactly as typed.
        QTest::newRow("blank") << " \n\t \n"
                               << "";
        QTest::newRow("spaces and newline around a word") << "   word\n"
                                                          << "word";
    }
    void sendTrimsAndRefusesBlankDrafts() {
        QFETCH(QString, draft);
        QFETCH(QString, sent);
        // An answer is scripted even for the blank row, so that row proves send itself refuses,
        // not that no answer was available.
        scriptAnswer({textDelta("ok"), finishFrame()});
        sendAndWait(draft);
        // Refused: the draft is untouched, no message is added and no chat request leaves.
        if (sent.isEmpty()) {
            QCOMPARE(m_state->inputDraft(), draft);
            QVERIFY(m_state->messages().isEmpty());
            QVERIFY(devService().requests("POST", "/v1/chat").empty());
            return;
        }
        // Accepted: the composer empties and the user's message is the trimmed text.
        QCOMPARE(m_state->inputDraft(), QString());
        QCOMPARE(transcript(*m_state), QStringList({"user: " + sent, "assistant: ok"}));
    }

    void fullAnswer() {
        // "Let me " and "check." merge into one text part. start+input+output gives a completed
        // tool, and start+error gives a failed tool with its error. Text after the tools opens a
        // new text part. Progress and the suggestion never become parts.
        scriptAnswer({progress("Searching the web"), textDelta("Let me "), textDelta("check."),
                      toolStart("c1", "search"), toolInput("c1", QJsonObject{{"q", "x"}}),
                      toolOutput("c1", "found"), toolStart("c2", "fetch"), toolError("c2", "timeout"),
                      textDelta("Done"), suggestion("Tell me more"), finishFrame()});
        // Spies are set up before sending so they count every signal of the whole exchange.
        QSignalSpy appended(m_state->transcript(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(m_state->transcript(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(m_state->transcript(), &QAbstractItemModel::modelReset);
        QSignalSpy progressSpy(m_state.get(), &AppState::agentProgressChanged);
        QSignalSpy streaming(m_state.get(), &AppState::isStreamingChanged);
        QSignalSpy task(m_state->answerStream(), &AnswerStream::streamTaskChanged);

        sendAndWait("Find x");

        QCOMPARE(m_state->messages().size(), 2);
        const ChatMessage& answer = m_state->messages()[1];
        QCOMPARE(parts(answer), QStringList({"text:Let me check.", "tool:search:completed",
                                             "tool:fetch:failed:timeout", "text:Done"}));
        // The tool's input object is stored as indented JSON text. Its output string is kept as
        // sent.
        QCOMPARE(answer.parts[1].tool.inputJSON, QStringLiteral("{\n  \"q\": \"x\"\n}"));
        QCOMPARE(answer.parts[1].tool.outputJSON, QStringLiteral("found"));
        QVERIFY(!m_state->agentProgress());
        QCOMPARE(progressSpy.count(), 2); // the note, then cleared at the finish
        QCOMPARE(m_state->promptSuggestion(), std::optional<QString>("Tell me more"));
        QCOMPARE(m_state->conversationID(), std::optional<QString>("conv-new"));
        // Streaming turns on once and off once, and the stream task is set and then cleared,
        // giving two signals each.
        QCOMPARE(streaming.count(), 2);
        QCOMPARE(task.count(), 2);
        QVERIFY(!m_state->streamTask());

        // One row changes per applied event; the list is never rebuilt.
        QCOMPARE(appended.count(), 2);
        // No model reset: rows are appended and updated in place.
        QCOMPARE(reset.count(), 0);
        // Eight changes, one per event that touches the answer: three text deltas, two tool
        // starts, one input, one output and one error. Progress, the suggestion and the finish
        // change no row.
        QCOMPARE(changed.count(), 8);
        // Each change covers exactly one row, row 1, identified by the answer's id.
        for (const auto& args : changed) {
            const auto first = args.at(0).value<QModelIndex>();
            QCOMPARE(first.row(), 1);
            QCOMPARE(args.at(1).value<QModelIndex>(), first);
            QCOMPARE(first.data(Transcript::IdRole).toUuid(), answer.id);
        }

        // After the finish, the cache holds the conversation id and both messages.
        const QJsonObject cache = m_session->cache();
        QCOMPARE(cache.value("conversationID").toString(), QStringLiteral("conv-new"));
        QCOMPARE(cache.value("messages").toArray().size(), 2);
        // A finished answer also refreshes the conversation list. That request can come after
        // send's task returns, hence the retrying comparison.
        QTRY_COMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(1));
    }

    void stopMidAnswer_data() {
        QTest::addColumn<QList<QJsonObject>>("frames");
        QTest::addColumn<QStringList>("expected");
        // The stop note follows the text after a blank line.
        QTest::newRow("after some text")
            << QList<QJsonObject>{textDelta("Partial")} << QStringList{"text:Partial\n\n_stopped_"};
        // With no content at all, the note is the whole answer.
        QTest::newRow("before any content") << QList<QJsonObject>{} << QStringList{"text:_stopped_"};
        // A tool still running stays running. The note goes into a new text part after it.
        QTest::newRow("right after a tool call")
            << QList<QJsonObject>{textDelta("A"), toolStart("c1", "search")}
            << QStringList{"text:A", "tool:search:running", "text:_stopped_"};
        // The note stays prose: a code block left open is closed before it.
        QTest::newRow("inside an open code fence")
            << QList<QJsonObject>{textDelta("Look:\n\n```cpp\nint x = 1;")}
            << QStringList{"text:Look:\n\n```cpp\nint x = 1;\n```\n\n_stopped_"};
        // A fence that was already closed gets no extra closer.
        QTest::newRow("after a closed code fence") << QList<QJsonObject>{textDelta("```\nx\n```\nDone")}
                                                   << QStringList{"text:```\nx\n```\nDone\n\n_stopped_"};
    }
    void stopMidAnswer() {
        QFETCH(QList<QJsonObject>, frames);
        QFETCH(QStringList, expected);
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.headers.push_back({"x-conversation-id", "conv-new"});
        r.chunks.push_back("\n");
        for (const auto& f : frames) {
            r.chunks.push_back(frame(f));
        }
        // Keeps the response open after its chunks, so only the cancel below can end this answer.
        r.stall = true;
        devService().script("POST", "/v1/chat", r);

        m_state->setInputDraft("Go");
        auto sending = start(m_state->send());
        QVERIFY(m_state->isStreaming());
        // The conversation id from the header is applied while the answer is still streaming.
        QTRY_COMPARE(m_state->conversationID(), std::optional<QString>("conv-new"));
        // In these rows each frame yields one part, e.g. "A" plus a tool start gives 2 parts. The
        // empty row waits for 0.
        QTRY_COMPARE(m_state->messages().last().parts.size(), frames.size());
        m_state->setInputDraft("next");
        // A second send during a stream is refused and leaves the new draft in place.
        runTask(m_state->send()); // refused while streaming
        QCOMPARE(m_state->inputDraft(), QStringLiteral("next"));

        m_state->streamTask()->cancel();
        QTRY_VERIFY(sending.isDone());
        QCOMPARE(parts(m_state->messages().last()), expected);
        QVERIFY(!m_state->isStreaming());
        // Stopping is not an error.
        QVERIFY(!m_state->lastError());
        // The stopped answer is cached with its note.
        const QJsonArray cached = m_session->cache().value("messages").toArray();
        QCOMPARE(cached.size(), 2);
        QVERIFY(QJsonDocument(cached.at(1).toObject()).toJson().contains("_stopped_"));
    }

    // Stopping ends the answer at once as stopped, also while it waits for a refresh after a 401
    // or for the rest of an error body; the refresh goes on for whoever else waits for it. No
    // warning of a reply read or failed after it was aborted.
    void stopWhileWaiting_data() {
        QTest::addColumn<bool>("refreshing");
        QTest::newRow("for the refresh after a 401") << true;
        QTest::newRow("for the rest of an error body") << false;
    }
    void stopWhileWaiting() {
        QFETCH(bool, refreshing);
        // Collects Qt warnings emitted during the test for the check at the end.
        QtWarnings warnings;
        // The gate is shared with the scripted response. The scope guard opens it on any exit, so
        // a failing check never leaves the service blocked.
        auto held = std::make_shared<dev::Gate>();
        const auto release = qScopeGuard([&] { held->open(); });
        std::string access;
        if (refreshing) {
            // The first chat call is refused once, which starts a refresh whose answer is held at
            // the gate.
            devService().unauthorizedOnce("POST", "/v1/chat");
            const auto tokens = devService().issueTokens();
            access = tokens.first;
            // The refresh answers with tokens issued by the service, so after it completes the
            // client's access token must equal tokens.first.
            dev::ScriptedResponse answer = plainAnswer(
                200,
                QJsonDocument(QJsonObject{{"access_token", QString::fromStdString(tokens.first)},
                                          {"token_type", "Bearer"},
                                          {"expires_in", 3600},
                                          {"refresh_token", QString::fromStdString(tokens.second)}})
                    .toJson(QJsonDocument::Compact)
                    .toStdString(),
                1);
            answer.gate = held;
            devService().script("POST", "/auth/oauth2/token", answer);
        } else {
            // A 500 whose body comes in two chunks, with the gate holding between them.
            dev::ScriptedResponse failing = plainAnswer(500, "", 1);
            failing.chunks = {"The service ", "is down"};
            failing.chunkGate = held;
            devService().script("POST", "/v1/chat", failing);
        }

        m_state->setInputDraft("Go");
        Started sending = start(m_state->send());
        if (refreshing) {
            QTRY_COMPARE(held->waiting(), 1);
            QVERIFY(m_state->auth()->isRefreshing());
        } else {
            // The status and the first piece of the body are in; the rest is held.
            held->release();
            QTRY_COMPARE(held->arrivals(), 2);
            // Confirms that the 500 headers arrived while the rest of the body is still held.
            QTRY_COMPARE(chatStatus(), 500);
        }
        m_state->streamTask()->cancel();
        QTRY_VERIFY(sending.isDone());
        QCOMPARE(held->waiting(), 1); // ended while the service still held its answer
        // Nothing of an answer arrived, so the transcript shows only the stop note.
        QCOMPARE(transcript(*m_state), QStringList({"user: Go", "assistant: _stopped_"}));
        QVERIFY(!m_state->lastError());
        QVERIFY(!m_state->isStreaming());

        // The service is released only after the stop.
        held->open();
        if (refreshing) {
            // The refresh still completes and stores its token, but the stopped chat is never sent
            // again: one chat request in all.
            QTRY_VERIFY(!m_state->auth()->isRefreshing());
            QCOMPARE(m_state->api()->accessToken(), std::optional(QString::fromStdString(access)));
            QCOMPARE(devService().requests("POST", "/v1/chat").size(), size_t(1));
        }
        waitForRequestsSent(devService());
        // Neither warning may appear after the reply was aborted.
        QCOMPARE(warnings.matching({"device not open", "must only be called once"}), QStringList());
    }

    // Which fence closes the code block a cut-off answer left open.
    void openFenceCloser_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("closer");
        // Text with no open block needs no closer: an empty string.
        QTest::newRow("prose") << "Just text"
                               << "";
        QTest::newRow("open at a line break") << "```py\nx = 1\n"
                                              << "```";
        // Four tildes open the block. The three-tilde line is shorter, so it does not close it,
        // and the closer is four tildes.
        QTest::newRow("longer tilde fence") << "~~~~\n~~~\ncode"
                                            << "~~~~";
        QTest::newRow("closed") << "```\na\n```\nafter"
                                << "";
        QTest::newRow("shorter line does not close") << "````\n```\n"
                                                     << "````";
        QTest::newRow("other character does not close") << "```\n~~~\n"
                                                        << "```";
        // A fence line followed by other text is no closing fence.
        QTest::newRow("closing line with text does not close") << "```\n``` x\n"
                                                               << "```";
        // Up to three spaces of indentation still make a fence, and the closer is given without
        // the indentation.
        QTest::newRow("indented by three spaces") << "   ```\ncode"
                                                  << "```";
        // Four spaces make indented code, not a fence.
        QTest::newRow("indented code is no fence") << "    ```\ncode"
                                                   << "";
        // A backtick opener whose line holds another backtick is no fence, as in CommonMark, so
        // nothing is open.
        QTest::newRow("inline code is no fence") << "```a`b```\nmore"
                                                 << "";
        // Only the block still open at the end counts: the first block is closed, and the second,
        // tilde-fenced, is not.
        QTest::newRow("second block left open") << "```\na\n```\n\n~~~ sh\nls"
                                                << "~~~";
    }
    void openFenceCloser() {
        QFETCH(QString, text);
        QFETCH(QString, closer);
        // A static function, checked on plain text with no stream involved.
        QCOMPARE(AnswerStream::openFenceCloser(text), closer);
    }

    void errorEvent_data() {
        QTest::addColumn<QList<QJsonObject>>("frames");
        QTest::addColumn<QStringList>("expected");
        // An error before any content leaves no assistant message behind.
        QTest::newRow("before any content")
            << QList<QJsonObject>{progress("Working"), errorFrame("Overloaded")} << QStringList{"user: Hi"};
        // An error after text keeps the text as the answer.
        QTest::newRow("after some text") << QList<QJsonObject>{textDelta("Half"), errorFrame("Overloaded")}
                                         << QStringList{"user: Hi", "assistant: Half"};
    }
    void errorEvent() {
        QFETCH(QList<QJsonObject>, frames);
        QFETCH(QStringList, expected);
        // Without stall the body ends right after these frames.
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        for (const auto& f : frames) {
            r.chunks.push_back(frame(f));
        }
        devService().script("POST", "/v1/chat", r);
        sendAndWait("Hi");
        QCOMPARE(transcript(*m_state), expected);
        // The error frame's message becomes lastError verbatim.
        QCOMPARE(m_state->lastError(), std::optional(ChatErrorState{"Overloaded"}));
        QVERIFY(!m_state->agentProgress());
        // A failed answer is not written to the cache.
        QVERIFY(!m_session->hasCache());
    }

    void httpFailure() {
        devService().script("POST", "/v1/chat", plainAnswer(500, "boom"));
        sendAndWait("Hi");
        QCOMPARE(transcript(*m_state), QStringList({"user: Hi"}));
        // The message carries the status code and the body text.
        QCOMPARE(m_state->lastError(), std::optional(ChatErrorState{"Chat request failed (HTTP 500): boom"}));
        QVERIFY(!m_session->hasCache());
    }

    // An answer whose body ends without "finish" is cut short: an error to retry, never an
    // answer waiting for ever nor one that passes for complete. What arrived stays.
    void answerEndingWithoutFinish_data() {
        QTest::addColumn<QList<QJsonObject>>("frames");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty body") << QList<QJsonObject>{} << QStringList{"user: Hi"};
        QTest::newRow("only a start frame")
            << QList<QJsonObject>{QJsonObject{{"type", "start"}}} << QStringList{"user: Hi"};
        QTest::newRow("progress only") << QList<QJsonObject>{progress("Working")} << QStringList{"user: Hi"};
        QTest::newRow("text") << QList<QJsonObject>{progress("Working"), textDelta("Half")}
                              << QStringList{"user: Hi", "assistant: Half"};
    }
    void answerEndingWithoutFinish() {
        QFETCH(QList<QJsonObject>, frames);
        QFETCH(QStringList, expected);
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        for (const auto& f : frames) {
            r.chunks.push_back(frame(f));
        }
        devService().script("POST", "/v1/chat", r);
        QSignalSpy streaming(m_state.get(), &AppState::isStreamingChanged);
        sendAndWait("Hi");
        // Streaming still turns off exactly once when the body ends early.
        QCOMPARE(streaming.count(), 2);
        QVERIFY(!m_state->isStreaming());
        QCOMPARE(transcript(*m_state), expected);
        QCOMPARE(m_state->lastError(),
                 std::optional(ChatErrorState{"The answer ended before it was complete."}));
        QVERIFY(!m_state->agentProgress());
        QVERIFY(!m_session->hasCache());
        waitForRequestsSent(devService());
        // waitForRequestsSent first, so that a late list fetch would be seen. Without a finish
        // there is none.
        QVERIFY(devService().requests("GET", "/v1/conversations").empty());
    }

    // An expired session takes back exactly what this answer added.
    void expiredSession_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("draft");
        // Send row: Q2 is removed from the transcript and put back in the composer.
        QTest::newRow("send") << "send" << QStringList{"user: Q1", "assistant: A1"} << "Q2";
        // Nothing of the new answer came: the old one stays.
        QTest::newRow("regenerate") << "regenerate" << QStringList{"user: Q1", "assistant: A1"} << "";
        // Edit row: the edited question stays as a second branch, with no answer under it.
        QTest::newRow("edit") << "edit" << QStringList{"user: Q1 edited"} << "";
    }
    void expiredSession() {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(QString, draft);
        scriptAnswer({textDelta("A1"), finishFrame()});
        sendAndWait("Q1");
        // Waits for the list fetch that follows the first finished answer before refusing the
        // session.
        QTRY_COMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(1));
        refuseTheSession();
        QSignalSpy errors(m_state.get(), &AppState::lastErrorChanged);

        if (operation == "send") {
            sendAndWait("Q2");
        } else if (operation == "regenerate") {
            runTask(m_state->answerStream()->regenerate());
        } else {
            runTask(m_state->answerStream()->editMessage(m_state->messages().first().id, "Q1 edited"));
            QCOMPARE(m_state->messages().first().branchCount(), 2);
        }
        QCOMPARE(transcript(*m_state), expected);
        QCOMPARE(m_state->inputDraft(), draft);
        // Expiry logs out, drops the access token and clears the bootstrap flag.
        QCOMPARE(m_state->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);
        QVERIFY(!m_state->api()->accessToken());
        QVERIFY(!m_state->session()->didBootstrap());
        // An expired session is not reported as a chat error: lastErrorChanged never fires.
        QCOMPARE(errors.count(), 0);
    }

    // Retry of a question that failed before any answer: when the session has expired, the
    // question is back in the composer, and stays there through the next sign-in.
    void retryIntoAnExpiredSessionGivesTheQuestionBack() {
        devService().script("POST", "/v1/chat", plainAnswer(500, "", 1));
        sendAndWait("Q1");
        QCOMPARE(transcript(*m_state), QStringList({"user: Q1"}));
        QVERIFY(m_state->lastError());
        refuseTheSession();

        // The retry meets the refused session. The lone question leaves the transcript, which
        // becomes empty, and goes back into the composer.
        runTask(m_state->answerStream()->regenerate());
        QCOMPARE(m_state->session()->authStatus().kind, AuthStatus::Kind::LoggedOut);
        QCOMPARE(transcript(*m_state), QStringList());
        QCOMPARE(m_state->inputDraft(), QStringLiteral("Q1"));

        // Drops the refusals so the sign-in below can succeed.
        devService().clearScripts();
        TestBrowser browser;
        runTask(m_state->session()->signIn());
        QCOMPARE(m_state->session()->authStatus().kind, AuthStatus::Kind::LoggedIn);
        // The returned question survives signing in.
        QCOMPARE(m_state->inputDraft(), QStringLiteral("Q1"));
        scriptAnswer({textDelta("A1"), finishFrame()});
        sendAndWait(m_state->inputDraft());
        QCOMPARE(transcript(*m_state), QStringList({"user: Q1", "assistant: A1"}));
    }

    void continueGenerating() {
        devService().script("POST", "/v1/chat", plainAnswer(500, "", 1));
        sendAndWait("Hi");
        QCOMPARE(transcript(*m_state), QStringList({"user: Hi"}));
        // Continue after a user message sends nothing; the count is still the failed first
        // request.
        runTask(m_state->answerStream()->continueGenerating()); // the last message is the user's
        QCOMPARE(devService().requests("POST", "/v1/chat").size(), size_t(1));

        scriptAnswer({textDelta("Hello"), finishFrame()});
        runTask(m_state->answerStream()->regenerate()); // streams after the last question, removing nothing
        QCOMPARE(transcript(*m_state), QStringList({"user: Hi", "assistant: Hello"}));

        scriptAnswer({textDelta(" and more"), finishFrame()});
        runTask(m_state->answerStream()->continueGenerating());
        // Continue adds a "Continue" user message and a new answer as separate messages. The
        // delta's leading space is kept, hence the double space.
        QCOMPARE(transcript(*m_state),
                 QStringList({"user: Hi", "assistant: Hello", "user: Continue", "assistant:  and more"}));
    }

    // Retry after an answer broke off: what had arrived stays (out of the history sent) until
    // the new answer starts arriving, so a retry that fails again, is stopped or brings
    // nothing costs nothing. A progress note is not the answer arriving.
    void retryKeepsTheOldAnswerUntilANewOneArrives_data() {
        QTest::addColumn<int>("status"); // of the retried answer; 200: these frames
        QTest::addColumn<QList<QJsonObject>>("frames");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");
        const QStringList kept{"user: Q", "assistant: Partial"};
        QTest::newRow("service fails") << 503 << QList<QJsonObject>{} << false << kept
                                       << "Chat request failed (HTTP 503): down";
        QTest::newRow("progress, then an error frame")
            << 200 << QList<QJsonObject>{progress("Working"), errorFrame("Overloaded")} << false << kept
            << "Overloaded";
        QTest::newRow("nothing comes")
            << 200 << QList<QJsonObject>{} << false << kept << "The answer ended before it was complete.";
        QTest::newRow("stopped before anything came") << 200 << QList<QJsonObject>{} << true << kept << "";
        QTest::newRow("a new answer") << 200 << QList<QJsonObject>{textDelta("Whole"), finishFrame()} << false
                                      << QStringList{"user: Q", "assistant: Whole"} << "";
        QTest::newRow("a new answer that breaks off")
            << 200 << QList<QJsonObject>{textDelta("New"), errorFrame("Overloaded")} << false
            << QStringList{"user: Q", "assistant: New"} << "Overloaded";
    }
    void retryKeepsTheOldAnswerUntilANewOneArrives() {
        QFETCH(int, status);
        QFETCH(QList<QJsonObject>, frames);
        QFETCH(bool, stop);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);

        // Leaves a broken answer, "Partial" with an error, for every row to retry.
        scriptAnswer({textDelta("Partial"), errorFrame("Cut off")});
        sendAndWait("Q");
        QCOMPARE(transcript(*m_state), QStringList({"user: Q", "assistant: Partial"}));
        QVERIFY(m_state->lastError());

        dev::ScriptedResponse retried;
        retried.status = status;
        if (status != 200) {
            retried.body = "down";
        } else {
            retried.contentType = "text/event-stream";
            for (const QJsonObject& f : frames) {
                retried.chunks.push_back(frame(f));
            }
            if (retried.chunks.empty()) {
                retried.chunks.push_back("\n");
            }
            // Only the stop row keeps the response open, so its cancel meets a live stream.
            retried.stall = stop;
        }
        retried.times = 1;
        auto held = std::make_shared<dev::Gate>();
        // The gate holds the retried response so that the transcript can be checked mid-retry.
        retried.gate = held;
        devService().script("POST", "/v1/chat", retried);
        devService().clearLog();

        Started retry = start(m_state->answerStream()->regenerate());
        // One waiter means the retried request has reached the service.
        QTRY_COMPARE(held->waiting(), 1);
        // Asked for anew without the old answer, which is still shown above the new one's place.
        QCOMPARE(transcript(*m_state), QStringList({"user: Q", "assistant: Partial", "assistant: "}));
        // Starting the retry clears the previous error.
        QVERIFY(!m_state->lastError());
        held->open();
        if (stop) {
            m_state->streamTask()->cancel();
        }
        QTRY_VERIFY(retry.isDone());
        QCOMPARE(transcript(*m_state), expected);
        // Rows without an error expect an empty message, via the default ChatErrorState.
        QCOMPARE(m_state->lastError().value_or(ChatErrorState{}).message, error);
    }

    // The answer being replaced is not part of what the new one is asked with.
    void retryIsAskedWithoutTheOldAnswer() {
        scriptAnswer({textDelta("Partial"), errorFrame("Cut off")});
        sendAndWait("Q");
        devService().clearLog();
        runTask(m_state->answerStream()->regenerate());
        const auto asked = devService().requests("POST", "/v1/chat");
        QCOMPARE(asked.size(), size_t(1));
        const QJsonArray history =
            QJsonDocument::fromJson(QByteArray::fromStdString(asked[0].body)).object().value("messages").toArray();
        // Only the user's question is sent; the partial answer is left out of the history.
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].toObject().value("role").toString(), QStringLiteral("user"));
        // Still two messages: the new answer took the old one's place.
        QCOMPARE(m_state->messages().size(), 2);
        QVERIFY(m_state->messages()[1].text() != QStringLiteral("Partial"));
    }

    void regenerateReplacesOnlyTheLastAnswer() {
        scriptAnswer({textDelta("a"), finishFrame()});
        sendAndWait("A");
        scriptAnswer({textDelta("b"), finishFrame()});
        sendAndWait("B");
        scriptAnswer({textDelta("b2"), finishFrame()});
        runTask(m_state->answerStream()->regenerate());
        QCOMPARE(transcript(*m_state), QStringList({"user: A", "assistant: a", "user: B", "assistant: b2"}));
        // Regenerating replaces the answer without giving the question branches, unlike an edit.
        QCOMPARE(m_state->messages()[2].branchCount(), 0);
    }

    void editIntoBranchesAndSwitch() {
        scriptAnswer({textDelta("A1"), finishFrame()});
        sendAndWait("Q");
        const QUuid id = m_state->messages().first().id;

        scriptAnswer({textDelta("A2"), finishFrame()});
        // The edit text is trimmed to "Q2", and the message keeps its id.
        runTask(m_state->answerStream()->editMessage(id, "  Q2 \n"));
        QCOMPARE(transcript(*m_state), QStringList({"user: Q2", "assistant: A2"}));
        ChatMessage edited = m_state->messages().first();
        QCOMPARE(edited.id, id);
        QCOMPARE(edited.branchCount(), 2);
        // Two branches: index 0 holds the original question with A1 as its tail, and index 1, the
        // new one, is active.
        QCOMPARE(edited.activeBranchIndex, 1);
        QCOMPARE(parts(edited.branches->at(0).userParts), QStringList{"text:Q"});
        QCOMPARE(edited.branches->at(0).tail.size(), 1);
        QCOMPARE(edited.branches->at(0).tail[0].text(), QStringLiteral("A1"));
        // Until the branch is saved again its tail is the placeholder it started with.
        QVERIFY(edited.branches->at(1).tail[0].parts.isEmpty());

        scriptAnswer({textDelta("A3"), finishFrame()});
        runTask(m_state->answerStream()->editMessage(id, "Q3"));
        edited = m_state->messages().first();
        QCOMPARE(edited.branchCount(), 3);
        // The second edit saves branch 1 with its answer A2 before opening branch 2.
        QCOMPARE(edited.branches->at(1).tail[0].text(), QStringLiteral("A2"));

        const QList<std::pair<int, QStringList>> visits{
            {0, {"user: Q", "assistant: A1"}},
            {1, {"user: Q2", "assistant: A2"}},
            {2, {"user: Q3", "assistant: A3"}},
            {0, {"user: Q", "assistant: A1"}},
        };
        // Each selection swaps the transcript and rewrites the cache. The cached second message's
        // text equals the expected answer with the "assistant: " prefix stripped.
        for (const auto& [index, expected] : visits) {
            m_state->selectBranch(id, index);
            QCOMPARE(transcript(*m_state), expected);
            QCOMPARE(m_state->messages().first().activeBranchIndex, index);
            const QJsonArray cached = m_session->cache().value("messages").toArray();
            QCOMPARE(
                cached.at(1).toObject().value("parts").toArray().at(0).toObject().value("text").toString(),
                expected[1].mid(QStringLiteral("assistant: ").size()));
        }
        // Switching branches sends no chat request: the three requests are the three answers.
        QVERIFY(devService().requests("POST", "/v1/chat").size() == 3);

        // With the cache file gone, any write from the calls below would show up in hasCache().
        QFile::remove(m_session->cachePath());
        QSignalSpy messages(m_state.get(), &AppState::messagesChanged);
        // Reselecting the active branch 0 and the out-of-range indexes -1 and 3 all do nothing.
        for (int index : {0, -1, 3}) {
            m_state->selectBranch(id, index);
        }
        m_state->selectBranch(m_state->messages()[1].id, 1); // an answer has no branches
        // None of these calls emits messagesChanged or writes the cache.
        QCOMPARE(messages.count(), 0);
        QVERIFY(!m_session->hasCache());
    }

    // What happens to an answer after "New Chat" stays with the old conversation.
    void newChatDuringAnswer_data() {
        QTest::addColumn<bool>("headerFirst");
        QTest::newRow("before the conversation id arrived") << false;
        QTest::newRow("after text arrived") << true;
    }
    void newChatDuringAnswer() {
        QFETCH(bool, headerFirst);
        dev::ScriptedResponse r;
        r.contentType = "text/event-stream";
        r.headers.push_back({"x-conversation-id", "conv-old"});
        r.chunks.push_back(frame(textDelta("old")));
        r.stall = true;
        auto held = std::make_shared<dev::Gate>();
        // Only the first row gates the whole response, header included. The second row lets text
        // through first.
        if (!headerFirst) {
            r.gate = held;
        }
        devService().script("POST", "/v1/chat", r);

        m_state->setInputDraft("Q");
        auto sending = start(m_state->send());
        if (headerFirst) {
            QTRY_COMPARE(m_state->messages().last().text(), QStringLiteral("old"));
        } else {
            QTRY_COMPARE(held->waiting(), 1);
        }
        // Starts a new conversation while the old answer is still open.
        m_state->newConversation();
        held->open();
        QTRY_VERIFY(sending.isDone());
        // Nothing of the old answer reaches the new conversation: no messages, no id, no stream
        // task and no cache.
        QVERIFY(m_state->messages().isEmpty());
        QVERIFY(!m_state->conversationID());
        QVERIFY(!m_state->streamTask());
        QVERIFY(!m_session->hasCache());
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestAppStateStreaming)
#include "tst_appstate_streaming.moc"
