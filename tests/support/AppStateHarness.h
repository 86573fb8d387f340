#pragma once

// Shared by the AppState tests: one development service per test program (the API base
// URL is fixed at its first use), and what a restart keeps (the token store and the data
// folder) as one object.

#include "appstate/AppState.h"
#include "conversation/CacheQueue.h"
#include "conversation/ConversationCache.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "service/HTTP.h"
#include "support/ItemModelChecks.h"
#include "support/MemoryTokenStore.h"
#include "support/ScriptedAnswer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <string>

namespace quelm::test {

// Counts the keychain reads, the one thing a second bootstrap must not repeat. afterRemove
// stands in for another instance of the program that stores a token right after a deletion.
class CountingTokenStore : public MemoryTokenStore {
public:
    int reads = 0;
    std::function<void()> afterRemove;
    QCoro::Task<std::optional<QString>> read(QString account) override {
        ++reads;
        return MemoryTokenStore::read(std::move(account));
    }
    QCoro::Task<void> remove(QString account) override {
        co_await MemoryTokenStore::remove(std::move(account));
        if (afterRemove) {
            std::exchange(afterRemove, nullptr)();
        }
    }
};

inline dev::DevService& devService() {
    static dev::DevService* service = [] {
        // The conversation cache goes to a data folder of this process's own.
        usePrivateUserFolders();
        auto* s = new dev::DevService;
        s->start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(s->baseUrl()));
        HTTP::setTimeoutMs(5000);
        return s;
    }();
    return *service;
}

// Puts the service back to its demo state and empties the data folder between tests.
inline void resetService() {
    auto& s = devService();
    s.clearScripts();
    s.resetState();
    s.clearLog();
    ConversationCache::clear();
}

// The stored session and data folder that survive a restart of the application.
struct Session {
    std::shared_ptr<CountingTokenStore> tokens = std::make_shared<CountingTokenStore>();
    // One queue for the data folder, as the application has: a restarted state's first read
    // waits for the writes of the one before it.
    std::shared_ptr<CacheQueue> cacheQueue = std::make_shared<CacheQueue>();

    // Its transcript is checked as an item model for as long as it lives.
    std::unique_ptr<AppState> makeState() {
        auto state = std::make_unique<AppState>(tokens, cacheQueue);
        checkItemModel(state->transcript());
        return state;
    }

    // A refresh token the service accepts, as a previous sign-in would have stored it.
    void storeSession() {
        tokens->setValue(AuthClient::refreshTokenAccount(),
                         QString::fromStdString(devService().issueTokens().second));
    }
    std::optional<QString> storedToken() const { return tokens->value(AuthClient::refreshTokenAccount()); }

    QString cachePath() const { return ConversationCache::filePath(); }
    // The cache is written on a worker: what the file holds counts once the writes asked
    // for so far have landed (they never wait for this thread).
    void waitForCacheWrites() const { cacheQueue->whenIdle().waitForFinished(); }
    bool hasCache() const {
        waitForCacheWrites();
        return QFile::exists(cachePath());
    }
    QJsonObject cache() const {
        waitForCacheWrites();
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // A cache file as an earlier run would have left it: (role, text) pairs.
    void writeCache(const std::optional<QString>& conversationID,
                    std::initializer_list<std::pair<const char*, const char*>> messages,
                    const std::optional<QString>& owner = std::nullopt) {
        QJsonArray list;
        for (const auto& [role, text] : messages) {
            list.append(QJsonObject{{"role", role},
                                    {"parts", QJsonArray{QJsonObject{{"kind", "text"}, {"text", text}}}}});
        }
        QJsonObject payload{{"messages", list}};
        if (conversationID) {
            payload.insert("conversationID", *conversationID);
        }
        if (owner) {
            payload.insert("ownerUserID", *owner);
        }
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }
};

// A state signed in from a stored session, its list loaded.
inline void bootstrapSignedIn(Session& session, AppState& state) {
    session.storeSession();
    runTask(state.session()->bootstrap(CancelToken()));
    QVERIFY(state.session()->authStatus().isLoggedIn());
}

// The texts of the transcript as "role: text" lines, for compact comparisons.
inline QStringList transcript(const AppState& state) {
    QStringList lines;
    for (const ChatMessage& m : state.messages()) {
        lines.append((m.isUser() ? QStringLiteral("user: ") : QStringLiteral("assistant: ")) + m.text());
    }
    return lines;
}

// One frame line of a streamed answer.
inline std::string frame(const QJsonObject& object) {
    return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

inline QJsonObject textDelta(const QString& text) {
    return {{"type", "text-delta"}, {"delta", text}};
}
inline QJsonObject toolStart(const QString& id, const QString& name) {
    return {{"type", "tool-input-start"}, {"toolCallId", id}, {"toolName", name}};
}
inline QJsonObject toolInput(const QString& id, const QJsonValue& input) {
    return {{"type", "tool-input-available"}, {"toolCallId", id}, {"input", input}};
}
inline QJsonObject toolOutput(const QString& id, const QJsonValue& output) {
    return {{"type", "tool-output-available"}, {"toolCallId", id}, {"output", output}};
}
inline QJsonObject toolError(const QString& id, const QString& message) {
    return {{"type", "tool-output-error"}, {"toolCallId", id}, {"errorText", message}};
}
inline QJsonObject progress(const QString& summary) {
    return {{"type", "data-agent_progress"}, {"data", QJsonObject{{"summary", summary}}}};
}
inline QJsonObject suggestion(const QString& text) {
    return {{"type", "data-prompt_suggestion"}, {"data", QJsonObject{{"suggestion", text}}}};
}
inline QJsonObject finishFrame() {
    return {{"type", "finish"}};
}
inline QJsonObject errorFrame(const QString& text) {
    return {{"type", "error"}, {"errorText", text}};
}

// Scripts the next chat answer: the frames in order, optionally holding the connection
// open afterwards, with the conversation id announced in the header.
inline void scriptAnswer(std::initializer_list<QJsonObject> frames, bool stall = false,
                         std::optional<std::string> conversationID = std::string("conv-new"), int times = 1) {
    dev::ScriptedResponse r;
    r.status = 200;
    r.contentType = "text/event-stream";
    for (const QJsonObject& f : frames) {
        r.chunks.push_back(frame(f));
    }
    if (r.chunks.empty()) {
        r.chunks.push_back("\n");
    }
    r.stall = stall;
    r.times = times;
    if (conversationID) {
        r.headers.push_back({"x-conversation-id", *conversationID});
    }
    devService().script("POST", "/v1/chat", r);
}

inline dev::ScriptedResponse plainAnswer(int status, std::string body, int times = -1) {
    return scriptedAnswer(status, std::move(body), times);
}

// Starts a coroutine and reports when it has ended.
struct Started {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    QCoro::Task<void> task;
    bool isDone() const { return *done; }
};

inline QCoro::Task<void> runAndFlag(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    co_await task;
    *done = true;
}

inline Started start(QCoro::Task<void> task) {
    Started s;
    s.task = runAndFlag(std::move(task), s.done);
    return s;
}

} // namespace quelm::test
