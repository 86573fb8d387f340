#include "markdown/ParallelTextLayout.h"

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

} // namespace quelm
