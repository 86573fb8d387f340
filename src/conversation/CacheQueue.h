#pragma once

#include "conversation/ChatMessage.h"
#include "conversation/ConversationCache.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>

namespace quelm {

// Reads and writes the conversation cache off the GUI thread, so that encoding and writing a
// long transcript never holds up the window. Jobs run one at a time in the order they were asked
// for: a later save is never overwritten by an earlier one, and a clear is never undone by a
// save that was still waiting.
//
// Saves and clears run on a thread of lower priority (kBackgroundNice below the program's own,
// at most kMaxNice): on a machine with few cores, encoding a long transcript that was just
// opened competed with the window building and painting it. Loads, which a start waits for, run
// at the program's own priority. Its methods, the constructor's too, are called from the
// program's own threads (the GUI thread's), never from one it lowered.
class CacheQueue {
public:
    static constexpr int kBackgroundNice = 10;
    static constexpr int kMaxNice = 19;

    // beforeEachJob runs on the worker before every job (tests hold the queue with it).
    explicit CacheQueue(std::function<void()> beforeEachJob = {});
    // Waits for the jobs still queued, so the last save of a closing window lands.
    ~CacheQueue();
    CacheQueue(const CacheQueue&) = delete;
    CacheQueue& operator=(const CacheQueue&) = delete;

    // The messages are implicitly shared, so taking them is cheap for the caller.
    void save(std::optional<QString> conversationID, QList<ChatMessage> messages,
              std::optional<QString> ownerUserID);
    void clear();
    QFuture<std::optional<ConversationCache::Snapshot>> load();
    // Finishes once every job asked for before it has run.
    QFuture<void> whenIdle();

private:
    // urgent: something waits for it (a load); otherwise it runs on the background thread.
    void enqueue(bool urgent, std::function<void()> job);
    // With m_mutex held: hands the next job to its thread, or notes that none is left.
    void startNextLocked();

    std::function<void()> m_beforeEachJob;
    // The writes' nice value, from the program's own when the queue was made.
    const int m_backgroundNice;
    // Of the writes (saves and clears) asked for, the number of the latest: a save that is
    // no longer the latest is skipped, since what follows it replaces the file anyway.
    std::shared_ptr<std::atomic<quint64>> m_latestWrite = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_writes = 0;

    struct Job {
        bool urgent = false;
        std::function<void()> run;
    };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_loadThreadMade = false;
    QThreadPool m_pool;       // loads
    QThreadPool m_background; // saves and clears
};

} // namespace quelm
