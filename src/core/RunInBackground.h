#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>
#include <variant>

namespace quelm {

// Runs `work` on a worker thread and resumes on the awaiting thread with its result, or there
// throws its error unchanged.
template <typename R, typename Work> QCoro::Task<R> runInBackground(Work work) {
    // The error travels as a value: an exception escaping the worker would come back wrapped
    // in QUnhandledException and lose the description the stores show.
    using Outcome = std::variant<std::exception_ptr, R>;
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() -> Outcome {
        try {
            return Outcome(std::in_place_index<1>, work());
        } catch (...) {
            return Outcome(std::in_place_index<0>, std::current_exception());
        }
    });
    Outcome outcome = co_await future;
    // The future's own copy goes now: left there, the last owner of a long result would be
    // the future's watcher, deleted on the GUI thread in an event of its own.
    (void)future.takeResult();
    if (outcome.index() == 0) {
        std::rethrow_exception(std::get<0>(outcome));
    }
    co_return std::get<1>(std::move(outcome));
}

// Frees `value` on a worker thread: a list of many thousands of elements takes frames to free,
// which the GUI thread would otherwise spend before its next picture.
template <typename T> void freeInBackground(T value) {
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value = T(); });
}

} // namespace quelm
