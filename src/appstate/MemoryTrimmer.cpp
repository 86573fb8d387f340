#include "appstate/MemoryTrimmer.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelm {

namespace {
// Long enough that the views rebuilding after a release have done their allocating.
constexpr int kDelayMs = 300;
} // namespace

MemoryTrimmer::MemoryTrimmer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryTrimmer::trim);
}

void MemoryTrimmer::request() {
    m_timer.start();
}

void MemoryTrimmer::trim() {
    if (m_running) {
        // A request that came while the heap was walked: one more walk once this one ends.
        m_timer.start();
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
