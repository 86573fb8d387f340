#include "appstate/MemoryTrimmer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <ctime>
#include <memory>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelm {

namespace {
// Long enough that the views rebuilding after a release have done their allocating.
constexpr int kDelayMs = 300;

qint64 ownThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

MemoryTrimmer::MemoryTrimmer(QObject* parent, std::function<qint64()> threadCpuNs)
    : QObject(parent)
    , m_threadCpuNs(threadCpuNs ? std::move(threadCpuNs) : ownThreadCpuNs) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryTrimmer::trim);
}

void MemoryTrimmer::request() {
    if (!m_timer.isActive()) {
        m_due.start();
    }
    wait();
}

void MemoryTrimmer::wait() {
    m_timer.start();
    m_waitBegan.start();
    m_cpuAtWait = m_threadCpuNs();
}

void MemoryTrimmer::trim() {
    if (m_running) {
        // A request that came while the heap was walked: one more walk once this one ends.
        wait();
        return;
    }
    // Busy more than a quarter of the wait: it is still building, allocating as it goes (a long
    // answer laid out after a restore kept it busy for about 40 % of the time, an idle window for a
    // few percent).
    const qint64 busyNs = m_threadCpuNs() - m_cpuAtWait;
    if (busyNs * 4 > m_waitBegan.nsecsElapsed() && m_due.elapsed() < kMaxPostponeMs) {
        wait();
        return;
    }
    m_running = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // A child: once the trimmer is gone, nobody hears of the end.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        trimEnded();
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        promise->finish();
    });
}

void MemoryTrimmer::trimEnded() {
    m_running = false;
    emit trimmed();
}

} // namespace quelm
