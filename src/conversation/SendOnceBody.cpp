/*
 * Serves a fixed byte array to Qt's HTTP stack as a read-only device whose writes all fail.
 */
#include "conversation/SendOnceBody.h"

#include <algorithm>
#include <cstring>

namespace quelm {

SendOnceBody::SendOnceBody(QByteArray data, QObject* parent)
    : QIODevice(parent)
    , m_data(std::move(data)) {
    open(QIODevice::ReadOnly);
}

qint64 SendOnceBody::readData(char* data, qint64 maxSize) {
    // Copies from the current position up to the end, clamped at zero. Example: size 10, pos 8,
    // maxSize 4 gives 2; pos 10 gives 0.
    const qint64 count = std::max<qint64>(0, std::min(maxSize, m_data.size() - pos()));
    if (count > 0) {
        std::memcpy(data, m_data.constData() + pos(), size_t(count));
    }
    return count;
}

qint64 SendOnceBody::writeData(const char*, qint64) {
    return -1;
}

} // namespace quelm
