#include "conversation/CacheQueue.h"

#include <QPromise>

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quelm {

namespace {

// Linux gives each thread its own nice value.
int thisThreadsNice() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    return errno == 0 ? nice : 0;
}

// Lowers the calling thread's priority to `nice`. A thread can lower its own priority but not
// raise it again, which is why the background jobs keep a thread of their own.
void lowerThisThreadTo(int nice) {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && current < nice) {
        ::setpriority(PRIO_PROCESS, tid, nice);
    }
}

} // namespace

CacheQueue::CacheQueue(std::function<void()> beforeEachJob)
    : m_beforeEachJob(std::move(beforeEachJob))
    // Below the program's own level, whatever that is: a program started under `nice` already
    // runs at 10 or more, where an absolute 10 would leave the writes level with the window.
    , m_backgroundNice(std::min(kMaxNice, thisThreadsNice() + kBackgroundNice)) {
    m_pool.setMaxThreadCount(1);
    m_background.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

CacheQueue::~CacheQueue() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return !m_running; });
    lock.unlock();
    // The last job's thread may still be on its way out of the job.
    m_pool.waitForDone();
    m_background.waitForDone();
}

void CacheQueue::enqueue(bool urgent, std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    if (!m_loadThreadMade) {
        // A new thread takes the nice value of the thread that starts it, and a load may be
        // handed on by the background thread when a save ends: the loads' one thread is made
        // by the first caller, at the program's priority, and kept.
        m_loadThreadMade = true;
        m_pool.start([] {});
    }
    m_jobs.push_back({urgent, std::move(job)});
    if (!m_running) {
        startNextLocked();
    }
}

void CacheQueue::startNextLocked() {
    if (m_jobs.empty()) {
        m_running = false;
        m_done.notify_all();
        return;
    }
    m_running = true;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    QThreadPool& pool = job.urgent ? m_pool : m_background;
    pool.start([this, urgent = job.urgent, run = std::move(job.run)] {
        if (!urgent) {
            lowerThisThreadTo(m_backgroundNice);
        }
        if (m_beforeEachJob) {
            m_beforeEachJob();
        }
        run();
        std::lock_guard lock(m_mutex);
        startNextLocked();
    });
}

void CacheQueue::save(std::optional<QString> conversationID, QList<ChatMessage> messages,
                      std::optional<QString> ownerUserID) {
    const quint64 number = ++m_writes;
    m_latestWrite->store(number);
    enqueue(false, [latest = m_latestWrite, number, conversationID = std::move(conversationID),
             messages = std::move(messages), ownerUserID = std::move(ownerUserID)] {
        if (latest->load() == number) {
            ConversationCache::save(conversationID, messages, ownerUserID);
        }
    });
}

void CacheQueue::clear() {
    m_latestWrite->store(++m_writes);
    enqueue(false, [] { ConversationCache::clear(); });
}

// The futures handed out come from promises, not from the jobs themselves: a job's own
// future lets whoever waits on it run the job at once, ahead of the queue.
QFuture<std::optional<ConversationCache::Snapshot>> CacheQueue::load() {
    auto promise = std::make_shared<QPromise<std::optional<ConversationCache::Snapshot>>>();
    promise->start();
    QFuture<std::optional<ConversationCache::Snapshot>> future = promise->future();
    enqueue(true, [promise] {
        promise->addResult(ConversationCache::load());
        promise->finish();
    });
    return future;
}

QFuture<void> CacheQueue::whenIdle() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    enqueue(false, [promise] { promise->finish(); });
    return future;
}

} // namespace quelm
