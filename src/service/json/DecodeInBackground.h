#pragma once

#include "core/RunInBackground.h"
#include "service/json/JSONDecoder.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <utility>

namespace quelm {

// Decodes an answer with the shared decoder on a worker thread. An answer of tens of
// thousands of records takes longer to decode than several frames; the GUI thread goes on
// painting meanwhile.
template <typename T> QCoro::Task<T> decodeInBackground(QByteArray body) {
    return runInBackground<T>([body = std::move(body)] { return sharedJSONDecoder().decode<T>(body); });
}

// decoder is copied to the worker: a list that keeps its own key spelling passes a decoder
// with the default keys.
template <typename T>
QCoro::Task<QList<T>> decodeListInBackground(QByteArray body, JSONDecoder decoder = sharedJSONDecoder()) {
    return runInBackground<QList<T>>(
        [body = std::move(body), decoder] { return decoder.decodeList<T>(body); });
}

} // namespace quelm
