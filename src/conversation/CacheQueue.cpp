#include "conversation/CacheQueue.h"

#include <QPromise>

namespace quelm {

CacheQueue::CacheQueue(std::function<void()> beforeEachJob)
    : m_beforeEachJob(std::move(beforeEachJob)) {
    // One thread runs the jobs in the order they were queued.
    m_pool.setMaxThreadCount(1);
}

CacheQueue::~CacheQueue() {
    m_pool.waitForDone();
}

template <typename Job> void CacheQueue::enqueue(Job job) {
    m_pool.start([before = m_beforeEachJob, job = std::move(job)]() mutable {
        if (before) {
            before();
        }
        job();
    });
}

void CacheQueue::save(std::optional<QString> conversationID, QList<ChatMessage> messages,
                      std::optional<QString> ownerUserID) {
    const quint64 number = ++m_writes;
    m_latestWrite->store(number);
    enqueue([latest = m_latestWrite, number, conversationID = std::move(conversationID),
             messages = std::move(messages), ownerUserID = std::move(ownerUserID)] {
        if (latest->load() == number) {
            ConversationCache::save(conversationID, messages, ownerUserID);
        }
    });
}

void CacheQueue::clear() {
    m_latestWrite->store(++m_writes);
    enqueue([] { ConversationCache::clear(); });
}

// The futures handed out come from promises, not from the jobs themselves: a job's own
// future lets whoever waits on it run the job at once, ahead of the queue.
QFuture<std::optional<ConversationCache::Snapshot>> CacheQueue::load() {
    auto promise = std::make_shared<QPromise<std::optional<ConversationCache::Snapshot>>>();
    promise->start();
    QFuture<std::optional<ConversationCache::Snapshot>> future = promise->future();
    enqueue([promise] {
        promise->addResult(ConversationCache::load());
        promise->finish();
    });
    return future;
}

QFuture<void> CacheQueue::whenIdle() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    enqueue([promise] { promise->finish(); });
    return future;
}

} // namespace quelm
