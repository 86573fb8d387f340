#pragma once

#include "conversation/ChatMessage.h"
#include "conversation/ConversationCache.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quelm {

// Reads and writes the conversation cache on a thread of its own, so that encoding and
// writing a long transcript never holds up the window. Jobs run one at a time in the order
// they were asked for: a later save is never overwritten by an earlier one, and a clear is
// never undone by a save that was still waiting.
class CacheQueue {
public:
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
    template <typename Job> void enqueue(Job job);

    std::function<void()> m_beforeEachJob;
    // Of the writes (saves and clears) asked for, the number of the latest: a save that is
    // no longer the latest is skipped, since what follows it replaces the file anyway.
    std::shared_ptr<std::atomic<quint64>> m_latestWrite = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_writes = 0;
    QThreadPool m_pool;
};

} // namespace quelm
