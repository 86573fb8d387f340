#pragma once

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <utility>

namespace quelm {

// Starts a coroutine on the next turn of the event loop, so that work done in the
// current turn (e.g. selecting a section) is visible before the task begins.
// `make` must return a QCoro::Task; it should only forward to a coroutine function
// whose parameters are copied into its frame (a capturing lambda coroutine would
// lose its captures). The task runs to completion on its own; cancellation goes
// through a CancelToken.
template <typename F> void startTask(QObject* context, F&& make) {
    QTimer::singleShot(0, context, [make = std::forward<F>(make)]() mutable {
        auto task = make();
        Q_UNUSED(task);
    });
}

} // namespace quelm
