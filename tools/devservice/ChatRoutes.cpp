/*
 * Implements POST /v1/chat as a canned agent that streams a fixed answer. After the bearer check
 * and body check, the handler keeps the last user message, builds the answer's frames and its
 * stored form with scriptedAnswer, and stores the exchange in DevState::conversations before
 * anything is sent. Frames then go out one per provider call as server-sent events "data: …\n\n",
 * paced by extras["chat"]["framePauseMs"] and optionally held by chatFrameGate through
 * DevService::hold. When the stream ends, a counter in extras["chat"] records whether it completed
 * or was aborted.
 */
#include "devservice/DevService.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace quelm::dev {

namespace {

// Id128 gives 32 hex digits without braces; the first 16 follow the prefix, as in "conv_" plus 16
// hex digits.
QString newId(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// Concatenates only parts of type "text"; a message without parts yields an empty string.
QString messageText(const QJsonObject& message) {
    QString text;
    for (const auto& part : message.value("parts").toArray()) {
        const QJsonObject p = part.toObject();
        if (p.value("type").toString() == "text") {
            text += p.value("text").toString();
        }
    }
    return text;
}

// Cuts text into small pieces the way a model streams it: a word or two with its blanks.
QStringList smallDeltas(const QString& text) {
    QStringList pieces;
    QString current;
    int words = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        current += c;
        // A boundary is the last blank of a run of blanks before the next word; every second one
        // closes a piece. "a b c d" becomes "a b " and "c d", and joined pieces always give back
        // the original text.
        const bool boundary = c.isSpace() && (i + 1 == text.size() || !text.at(i + 1).isSpace());
        if (boundary && ++words == 2) {
            pieces.append(current);
            current.clear();
            words = 0;
        }
    }
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces;
}

// Collapses whitespace and caps the topic at 60 characters: 57 characters plus "...".
QString topicOf(const QString& question) {
    QString topic = question.simplified();
    if (topic.isEmpty()) {
        return QStringLiteral("your question");
    }
    if (topic.size() > 60) {
        topic = topic.left(57) + QStringLiteral("...");
    }
    return topic;
}

// The scripted agent: one answer with progress notes, a tool call that succeeds, one that
// fails, Markdown text with a code block and a table, a suggestion and "finish".
struct ScriptedAnswer {
    // Frames in the order they are streamed.
    std::vector<QJsonObject> frames;
    QJsonArray storedParts; // the answer as the service stores it
};

// The tool call ids are shared between the streamed frames and storedParts, so a reloaded
// conversation matches what was streamed.
ScriptedAnswer scriptedAnswer(const QString& question) {
    ScriptedAnswer answer;
    auto frame = [&answer](QJsonObject object) { answer.frames.push_back(std::move(object)); };
    auto progress = [&frame](const QString& summary) {
        frame({{"type", "data-agent_progress"}, {"data", QJsonObject{{"summary", summary}}}});
    };
    const QString topic = topicOf(question);

    frame({{"type", "start"}});
    progress(QStringLiteral("Thinking about %1").arg(topic));

    const QString searchId = newId("call_");
    const QJsonObject searchInput{{"query", topic}, {"limit", 3}};
    const QJsonObject searchOutput{
        {"results",
         QJsonArray{QJsonObject{{"title", "Overview of " + topic}, {"url", "https://example.com/overview"}},
                    QJsonObject{{"title", "Notes and examples"}, {"url", "https://example.com/notes"}}}}};
    frame({{"type", "tool-input-start"}, {"toolCallId", searchId}, {"toolName", "web_search"}});
    frame({{"type", "tool-input-available"},
           {"toolCallId", searchId},
           {"toolName", "web_search"},
           {"input", searchInput}});
    progress(QStringLiteral("Reading two search results"));
    frame({{"type", "tool-output-available"}, {"toolCallId", searchId}, {"output", searchOutput}});

    const QString readId = newId("call_");
    const QJsonObject readInput{{"path", "notes/summary.md"}};
    const QString readError = QStringLiteral("File not found: notes/summary.md");
    frame({{"type", "tool-input-start"}, {"toolCallId", readId}, {"toolName", "read_file"}});
    frame({{"type", "tool-input-available"},
           {"toolCallId", readId},
           {"toolName", "read_file"},
           {"input", readInput}});
    // The failing call ends with an error frame and no output, and its stored part carries
    // errorText in place of output.
    frame({{"type", "tool-output-error"}, {"toolCallId", readId}, {"errorText", readError}});
    progress(QStringLiteral("Writing the answer"));

    const QString text =
        QStringLiteral(
            "Here is a short answer about **%1**.\n\n"
            "The search found two useful sources; the notes file I tried to read does not exist.\n\n"
            "A small example:\n\n"
            "```python\n"
            "def greet(name: str) -> str:\n"
            "    return f\"Hello, {name}!\"\n"
            "\n"
            "print(greet(\"world\"))\n"
            "```\n\n"
            "| Source | Kind | Useful |\n"
            "|---|---|---|\n"
            "| Overview | article | yes |\n"
            "| Notes | examples | *partly* |\n\n"
            "Let me know if you want more detail.")
            .arg(topic);
    frame({{"type", "text-start"}, {"id", "text_1"}});
    // Deltas concatenate back to exactly the text kept in storedParts.
    for (const QString& piece : smallDeltas(text)) {
        frame({{"type", "text-delta"}, {"id", "text_1"}, {"delta", piece}});
    }
    frame({{"type", "text-end"}, {"id", "text_1"}});
    frame({{"type", "data-prompt_suggestion"},
           {"data", QJsonObject{{"suggestion", QStringLiteral("Show the same example in C++")}}}});
    frame({{"type", "finish"}});

    // Only the two tool calls and the full text are stored; progress notes, the suggestion and the
    // start and finish frames exist only in the stream.
    answer.storedParts = QJsonArray{
        QJsonObject{{"type", "dynamic-tool"},
                    {"toolName", "web_search"},
                    {"toolCallId", searchId},
                    {"input", searchInput},
                    {"output", searchOutput}},
        QJsonObject{{"type", "dynamic-tool"},
                    {"toolName", "read_file"},
                    {"toolCallId", readId},
                    {"input", readInput},
                    {"errorText", readError}},
        QJsonObject{{"type", "text"}, {"text", text}},
    };
    return answer;
}

// Adds the exchange to the conversation (creating it when new) and moves it to the front.
void storeExchange(DevState& state, const QString& conversationID, const QJsonObject& userMessage,
                   const QJsonArray& answerParts) {
    const QJsonObject stored{{"id", newId("msg_")}, {"role", "assistant"}, {"parts", answerParts}};
    // A conversation is copied out, erased and reinserted at the front, so the list stays ordered
    // by most recent exchange.
    auto it = std::find_if(state.conversations.begin(), state.conversations.end(),
                           [&](const DevConversation& c) { return c.id == conversationID; });
    DevConversation conversation;
    if (it != state.conversations.end()) {
        conversation = *it;
        state.conversations.erase(it);
    } else {
        // New conversations take their workspace from me.workspace_id and a UTC timestamp with
        // milliseconds.
        conversation.id = conversationID;
        conversation.workspaceId = state.me.value("workspace_id").toString();
        conversation.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    }
    // Without a user message only the assistant message is appended.
    if (!userMessage.isEmpty()) {
        conversation.messages.append(userMessage);
        // The title is set once, from the first user message with text, and is truncated the same
        // way as a topic.
        if (!conversation.title) {
            const QString title = messageText(userMessage).simplified();
            if (!title.isEmpty()) {
                conversation.title = title.size() > 60 ? title.left(57) + QStringLiteral("...") : title;
            }
        }
    }
    conversation.messages.append(stored);
    state.conversations.insert(state.conversations.begin(), std::move(conversation));
}

// extras values are copies, so the counter is read, increased and written back inside one
// withState call. A missing counter starts from 0.
void bumpCounter(DevService& service, const char* key) {
    service.withState([key](DevState& s) {
        QJsonObject chat = s.extras["chat"];
        chat[key] = chat.value(key).toInt() + 1;
        s.extras["chat"] = chat;
    });
}

} // namespace

void registerChatRoutes(DevService& service) {
    service.server().Post("/v1/chat", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
        const QJsonObject body = document.object();
        // object() yields an empty object for a non-object document, so both conditions are
        // tested.
        if (!document.isObject() || !body.value("messages").isArray()) {
            res.status = 400;
            res.set_content(R"({"error":"invalid_request"})", "application/json");
            return;
        }
        QString conversationID = body.value("conversation_id").toString();
        if (conversationID.isEmpty()) {
            conversationID = newId("conv_");
        }
        QJsonObject lastUser;
        // Only the last message with role "user" counts; earlier ones and other roles are ignored.
        for (const auto& item : body.value("messages").toArray()) {
            const QJsonObject message = item.toObject();
            if (message.value("role").toString() == "user") {
                lastUser = message;
            }
        }
        if (!lastUser.isEmpty()) {
            // The kept message is reduced to one text part; the client's id is kept, or a new msg_
            // id is used when it has none.
            QJsonObject part{{"type", "text"}, {"text", messageText(lastUser)}};
            lastUser = QJsonObject{{"id", lastUser.value("id").toString(newId("msg_"))},
                                   {"role", "user"},
                                   {"parts", QJsonArray{part}}};
        }

        // The answer is built outside the lock; only storing it needs the state.
        ScriptedAnswer answer = scriptedAnswer(messageText(lastUser));
        // Stored before streaming, so the conversation is listed as soon as the answer starts.
        std::shared_ptr<Gate> gate;
        // Storing, taking the gate and reading the pause happen in one locked call, so they see
        // the same state.
        const int pauseMs = service.withState([&](DevState& s) {
            storeExchange(s, conversationID, lastUser, answer.storedParts);
            gate = s.chatFrameGate;
            return s.extras["chat"].value("framePauseMs").toInt();
        });

        // The provider lambda is copied and called again after the handler returns, so the lines
        // and the cursor live in shared_ptrs.
        auto lines = std::make_shared<std::vector<std::string>>();
        for (const QJsonObject& frame : answer.frames) {
            lines->push_back("data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString() +
                             "\n\n");
        }
        auto next = std::make_shared<size_t>(0);
        res.set_header("x-conversation-id", conversationID.toStdString());
        res.set_header("Cache-Control", "no-cache");
        res.set_chunked_content_provider(
            "text/event-stream",
            [&service, lines, next, pauseMs, gate](size_t, httplib::DataSink& sink) {
                // Called once more after the last frame, and ends the stream there.
                if (*next == lines->size()) {
                    sink.done();
                    return true;
                }
                // The pause comes between frames, never before the first: 20 frames at 100 ms take
                // about 1.9 s.
                if (*next > 0 && pauseMs > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                }
                // A gate that hold refuses stops the stream by returning false.
                if (gate && !service.hold(gate)) {
                    return false;
                }
                const std::string& line = (*lines)[(*next)++];
                // write's result is returned, so a client that has gone stops the stream.
                return sink.write(line.data(), line.size());
            },
            // Counts how answers end, so tests can tell a client that hung up mid-answer.
            [&service](bool success) {
                bumpCounter(service, success ? "completedStreams" : "abortedStreams");
            });
    });
}

} // namespace quelm::dev
