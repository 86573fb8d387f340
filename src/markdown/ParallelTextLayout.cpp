#include "markdown/ParallelTextLayout.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPromise>
#include <QSemaphore>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QTimerEvent>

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

// A document's layout reports its new size from a timer it starts as it lays the text out, and
// Qt moves a running timer to another thread only on that thread's next turn: stopped or
// started there before (as the next layout does), it fails, and it may fire for a document
// deleted meanwhile. Each document moves with no timer running: what they would report is
// reported now, on the thread the document lives in, which stops them.
void reportLayoutNow(QTextDocument* document) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    for (int round = 0; dispatcher && round < 3; ++round) {
        const auto timers = dispatcher->registeredTimers(layout);
        if (timers.isEmpty()) {
            return;
        }
        for (const auto& timer : timers) {
            QTimerEvent event(timer.timerId);
            QCoreApplication::sendEvent(layout, &event);
        }
    }
}

// On the document's thread: it moves to no thread, so that whichever thread lays it out can
// take it.
void release(QTextDocument* document) {
    reportLayoutNow(document);
    document->moveToThread(nullptr);
}

// Taken by the thread that lays it out, and handed back to `home` once laid out.
void layOutHere(QTextDocument* document, qreal width, QThread* home) {
    QThread* const here = QThread::currentThread();
    document->moveToThread(here);
    document->setTextWidth(width);
    document->size();
    if (here != home) {
        reportLayoutNow(document);
        document->moveToThread(home);
    }
}

} // namespace

void ParallelTextLayout::layOut(std::vector<std::pair<QTextDocument*, qreal>>& pending) {
    // Largest first, each thread taking the next run when done with one: no thread is left
    // with a long tail while the others wait.
    std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.first->characterCount() > b.first->characterCount();
    });
    // A document's layout starts timers, which belong to the document's thread: each document is
    // taken by the thread that lays it out and handed back. Only an object without a parent moves.
    std::vector<QObject*> parents;
    parents.reserve(pending.size());
    for (const auto& run : pending) {
        parents.push_back(run.first->parent());
        run.first->setParent(nullptr);
        release(run.first);
    }
    QThread* const home = QThread::currentThread();
    struct Shared {
        std::atomic<size_t> next{0};
        QSemaphore done;
    };
    auto shared = std::make_shared<Shared>();
    const auto work = [shared, &pending, home] {
        for (size_t i = shared->next++; i < pending.size(); i = shared->next++) {
            layOutHere(pending[i].first, pending[i].second, home);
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
    for (size_t i = 0; i < pending.size(); ++i) {
        pending[i].first->setParent(parents[i]);
    }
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
    for (const auto& run : shared->pending) {
        release(run.first);
    }
    QThread* const home = QThread::currentThread();
    const int threads = std::min<int>(layoutPool().maxThreadCount(), int(shared->pending.size()));
    shared->running = threads;
    for (int i = 0; i < threads; ++i) {
        layoutPool().start([shared, home] {
            for (size_t d = shared->next++; d < shared->pending.size(); d = shared->next++) {
                layOutHere(shared->pending[d].first, shared->pending[d].second, home);
            }
            if (--shared->running == 0) {
                shared->promise.finish();
            }
        });
    }
    return future;
}

} // namespace quelm
