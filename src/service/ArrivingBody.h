#pragma once

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

class QIODevice;

namespace quelm {

// An answer's body as it arrives. What the device offers is read a bounded piece per turn of the
// event loop: Qt hands over the bytes that queued while the GUI thread was busy in one
// notification, and reading them out whole (18 MB of a long list on a loaded machine) was one
// long copy the window could not paint through.
class ArrivingBody {
public:
    static constexpr qint64 kPieceBytes = 1024 * 1024;

    // Starts taking device's bytes as they arrive. The body lives as long as the device or the
    // caller's pointer, whichever is longer.
    static std::shared_ptr<ArrivingBody> follow(QIODevice* device);

    // After the device's end: what is left is read a piece per turn, and the pieces are joined
    // (on a worker thread when the body is long). A closed device (an aborted reply) has nothing
    // more to give.
    QCoro::Task<QByteArray> takeRest(QIODevice* device);

    qsizetype size() const { return m_size; }

private:
    // Reads one piece at most; true when the device has more.
    bool takePiece(QIODevice* device);
    void takeAndContinue(QIODevice* device);

    QList<QByteArray> m_pieces;
    qsizetype m_size = 0;
    bool m_continuationQueued = false;
    std::weak_ptr<ArrivingBody> m_self;
};

} // namespace quelm
