#pragma once

// What the chat screen's benchmarks share: an offscreen application, the development
// service in-process, a signed-in AppState on it and a shown ChatView.

#include "EventTimingApplication.h"
#include "chat/ChatServices.h"
#include "chat/ChatView.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/TimestampTicker.h"
#include "appstate/AppState.h"
#include "conversation/CacheQueue.h"
#include "conversation/ConversationCache.h"
#include "media/MediaLoader.h"
#include "devservice/DevService.h"
#include "service/auth/AuthClient.h"
#include "service/HTTP.h"
#include "support/MemoryTokenStore.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace quelm::bench {

// CPU time of the calling thread: the GUI thread's own work, not the service's.
inline double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The process's resident memory now, in MiB.
inline double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return 0;
}

// Runs the event loop until the task has ended (benchmarks only: product code never waits
// like this). The loop sleeps while nothing happens, so the GUI thread's CPU time is its work.
inline void runTask(QCoro::Task<void> task) {
    bool finished = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await task;
        finished = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!finished) {
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Lets posted events (layout requests, deferred deletes, coalesced redraws) run out.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Lets the screen's animations of a set length end (the list's fade-in when the first
// conversation of a run opens): their frames belong to opening, not to what is measured next.
inline void settleAnimations(QObject* root) {
    const auto running = [root] {
        const auto animations = root->findChildren<QAbstractAnimation*>();
        return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation* a) {
            return a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0;
        });
    };
    QElapsedTimer waited;
    waited.start();
    settle();
    while (running() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    settle();
}

inline QJsonObject textPart(const QString& text) {
    return QJsonObject{{"type", "text"}, {"text", text}};
}

// A stored conversation of `count` messages: questions, and answers of prose, lists, code
// blocks and tool calls. A non-empty lastAnswer is the text of the last message instead (count
// even: the last message is an answer).
inline void addConversation(dev::DevService& service, const QString& id, int count,
                            const QString& lastAnswer = QString()) {
    QJsonArray messages;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        if (i % 2 == 0) {
            messages.append(QJsonObject{{"id", "u" + n},
                                        {"role", "user"},
                                        {"parts", QJsonArray{textPart("Question " + n +
                                                                      ": how do I configure the sync "
                                                                      "folder on a second machine?")}}});
            continue;
        }
        QJsonArray parts;
        if (i == count - 1 && !lastAnswer.isEmpty()) {
            messages.append(QJsonObject{
                {"id", "a" + n}, {"role", "assistant"}, {"parts", QJsonArray{textPart(lastAnswer)}}});
            continue;
        }
        parts.append(textPart("Answer " + n +
                              ". Open **Settings → Sync**, pick the folder and confirm. A few notes:\n\n"
                              "- the first sync can take a while\n- conflicts keep both copies\n"));
        if (i % 3 == 0) {
            parts.append(QJsonObject{{"type", "dynamic-tool"},
                                     {"toolName", "search_docs"},
                                     {"toolCallId", "call" + n},
                                     {"input", QJsonObject{{"query", "sync folder " + n}}},
                                     {"output", QJsonObject{{"hits", 3}, {"top", "Sync settings"}}}});
        }
        if (i % 5 == 0) {
            parts.append(textPart("```bash\nquelm sync --folder ~/Documents --id " + n + "\n```"));
        }
        messages.append(QJsonObject{{"id", "a" + n}, {"role", "assistant"}, {"parts", parts}});
    }
    service.withState([&](dev::DevState& state) {
        dev::DevConversation conversation;
        conversation.id = id;
        conversation.title = QStringLiteral("Sync set-up");
        conversation.createdAt = QStringLiteral("2025-03-01T10:00:00Z");
        conversation.messages = messages;
        state.conversations.insert(state.conversations.begin(), conversation);
        return 0;
    });
}

// A folder of this process's own, removed when the process ends; emptied first too, since a
// process that was killed left its folder behind under a number a later one may be given.
struct ProcessFolder {
    explicit ProcessFolder(QString folder)
        : path(std::move(folder)) {
        QDir(path).removeRecursively();
    }
    ~ProcessFolder() { QDir(path).removeRecursively(); }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    QString path;
};

// One service for the whole program: the API base URL is fixed at its first use.
inline dev::DevService& sharedService() {
    static dev::DevService* service = [] {
        application();
        // The conversation cache goes to a test folder, not the user's, and one of this process
        // alone: the state restores the copy on disk at start, and a copy another benchmark
        // process left there (or writes while this one runs) holding the conversation a
        // benchmark is about to open would make that open do nothing, as it is already shown.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(
            QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid()));
        static const ProcessFolder folder{QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
        auto* s = new dev::DevService;
        s->start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(s->baseUrl()));
        return s;
    }();
    return *service;
}

// A signed-in state on the service and a shown chat screen.
struct ChatBench {
    dev::DevService* service = &sharedService();
    std::shared_ptr<test::MemoryTokenStore> tokens = std::make_shared<test::MemoryTokenStore>();
    // The process-wide services, after the service has put the settings in test mode.
    MediaLoader media;
    FeedbackVoteStore votes;
    TimestampTicker ticker;
    ChatServices chat{media, votes, ticker};
    std::unique_ptr<AppState> state;
    std::unique_ptr<ChatView> view;

    ChatBench() {
        // Each benchmark, and each repetition of one, starts from the same state: the service's
        // own as it starts (a conversation a repetition edited or answered into is as it was),
        // no scripted answer left unused, and no conversation on disk, which the state restores
        // at start and which would make the open of the conversation it holds do nothing.
        service->resetState();
        service->clearScripts();
        ConversationCache::clear();
        tokens->setValue(AuthClient::refreshTokenAccount(),
                         QString::fromStdString(service->issueTokens().second));
        state = std::make_unique<AppState>(tokens, std::make_shared<CacheQueue>());
        runTask(state->session()->bootstrap(CancelToken()));
    }

    void showView(QSize size = QSize(900, 800)) {
        view = std::make_unique<ChatView>(*state, *state->session(), state->quelmSettings(), chat);
        view->resize(size);
        view->show();
        settle();
    }

    ~ChatBench() {
        view.reset();
        state.reset();
        settle();
    }
};

} // namespace quelm::bench
