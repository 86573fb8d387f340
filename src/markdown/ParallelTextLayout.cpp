#include "markdown/ParallelTextLayout.h"

#include <QPromise>
#include <QSemaphore>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace quelm {

namespace {

// Its threads stay: each keeps the font engines it loaded, which a new thread would load again.
QThreadPool& layoutPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

void ParallelTextLayout::layOut(std::vector<std::pair<QTextDocument*, qreal>>& pending) {
    // Largest first, each thread taking the next run when done with one: no thread is left
    // with a long tail while the others wait.
    std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.first->characterCount() > b.first->characterCount();
    });
    struct Shared {
        std::atomic<size_t> next{0};
        QSemaphore done;
    };
    auto shared = std::make_shared<Shared>();
    const auto work = [shared, &pending] {
        for (size_t i = shared->next++; i < pending.size(); i = shared->next++) {
            pending[i].first->setTextWidth(pending[i].second);
            pending[i].first->size();
        }
    };
    const int helpers = std::min<int>(layoutPool().maxThreadCount(), int(pending.size()) - 1);
    for (int i = 0; i < helpers; ++i) {
        layoutPool().start([work, shared] {
            work();
            shared->done.release();
        });
    }
    work();
    shared->done.acquire(helpers);
}

QFuture<void> ParallelTextLayout::layOutInBackground(std::vector<std::pair<QTextDocument*, qreal>> pending) {
    struct Shared {
        std::vector<std::pair<QTextDocument*, qreal>> pending;
        std::atomic<size_t> next{0};
        std::atomic<int> running{0};
        QPromise<void> promise;
    };
    auto shared = std::make_shared<Shared>();
    shared->pending = std::move(pending);
    shared->promise.start();
    QFuture<void> future = shared->promise.future();
    if (shared->pending.empty()) {
        shared->promise.finish();
        return future;
    }
    std::sort(shared->pending.begin(), shared->pending.end(), [](const auto& a, const auto& b) {
        return a.first->characterCount() > b.first->characterCount();
    });
    // Without a thread of their own, the documents can be taken by whichever thread lays them out.
    for (const auto& run : shared->pending) {
        run.first->moveToThread(nullptr);
    }
    QThread* const home = QThread::currentThread();
    const int threads = std::min<int>(layoutPool().maxThreadCount(), int(shared->pending.size()));
    shared->running = threads;
    for (int i = 0; i < threads; ++i) {
        layoutPool().start([shared, home] {
            for (size_t d = shared->next++; d < shared->pending.size(); d = shared->next++) {
                QTextDocument* document = shared->pending[d].first;
                document->moveToThread(QThread::currentThread());
                document->setTextWidth(shared->pending[d].second);
                document->size();
                document->moveToThread(home);
            }
            if (--shared->running == 0) {
                shared->promise.finish();
            }
        });
    }
    return future;
}

} // namespace quelm
