#include "service/ArrivingBody.h"

#include "core/RunInBackground.h"

#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <utility>

namespace quelm {

namespace {
// Bodies from this size on are joined from their pieces on a worker thread.
constexpr qsizetype kBackgroundJoinBytes = 1024 * 1024;

QByteArray joined(const QList<QByteArray>& pieces, qsizetype size) {
    QByteArray body;
    body.reserve(size);
    for (const QByteArray& piece : pieces) {
        body.append(piece);
    }
    return body;
}
} // namespace

std::shared_ptr<ArrivingBody> ArrivingBody::follow(QIODevice* device) {
    auto body = std::make_shared<ArrivingBody>();
    body->m_self = body;
    QObject::connect(device, &QIODevice::readyRead, device, [device, body] { body->takeAndContinue(device); });
    return body;
}

bool ArrivingBody::takePiece(QIODevice* device) {
    // An aborted reply is closed: nothing to read.
    if (!device->isOpen() || device->bytesAvailable() <= 0) {
        return false;
    }
    QByteArray piece = device->read(kPieceBytes);
    m_size += piece.size();
    m_pieces.append(std::move(piece));
    return device->isOpen() && device->bytesAvailable() > 0;
}

void ArrivingBody::takeAndContinue(QIODevice* device) {
    if (!takePiece(device) || m_continuationQueued) {
        return;
    }
    // The rest on the next turn, after whatever else waits (a paint, input). The device owns
    // the continuation, so a reply deleted meanwhile takes it with it.
    m_continuationQueued = true;
    QTimer::singleShot(0, device, [device, self = m_self] {
        if (const auto body = self.lock()) {
            body->m_continuationQueued = false;
            body->takeAndContinue(device);
        }
    });
}

QCoro::Task<QByteArray> ArrivingBody::takeRest(QIODevice* device) {
    const QPointer<QIODevice> alive(device);
    while (alive && takePiece(device)) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    QList<QByteArray> pieces = std::exchange(m_pieces, {});
    if (pieces.isEmpty()) {
        co_return QByteArray();
    }
    if (pieces.size() == 1) {
        co_return std::move(pieces.first());
    }
    if (m_size < kBackgroundJoinBytes) {
        co_return joined(pieces, m_size);
    }
    // The pieces are freed on the worker too. The work and its task are named: with both as
    // temporaries of the co_await, GCC 12 left the moved-from list holding the pieces, and they
    // were freed twice.
    auto join = [pieces = std::move(pieces), size = m_size] { return joined(pieces, size); };
    QCoro::Task<QByteArray> joining = runInBackground<QByteArray>(std::move(join));
    co_return co_await joining;
}

} // namespace quelm
