#pragma once

#include "service/json/JSONDecoder.h"

#include <QByteArray>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>
#include <variant>

namespace quelm {

// Decodes an answer with the shared decoder on a worker thread and resumes on the awaiting
// thread with the record, or there throws the decoder's error unchanged. An answer of tens of
// thousands of records takes longer to decode than several frames; the GUI thread goes on
// painting meanwhile.
template <typename T> QCoro::Task<T> decodeInBackground(QByteArray body) {
    // The error travels as a value: an exception escaping the worker would come back wrapped
    // in QUnhandledException and lose the description the stores show.
    using Outcome = std::variant<std::exception_ptr, T>;
    QFuture<Outcome> future = QtConcurrent::run([body = std::move(body)]() -> Outcome {
        try {
            return Outcome(std::in_place_index<1>, sharedJSONDecoder().decode<T>(body));
        } catch (...) {
            return Outcome(std::in_place_index<0>, std::current_exception());
        }
    });
    Outcome outcome = co_await future;
    if (outcome.index() == 0) {
        std::rethrow_exception(std::get<0>(outcome));
    }
    co_return std::get<1>(std::move(outcome));
}

} // namespace quelm
