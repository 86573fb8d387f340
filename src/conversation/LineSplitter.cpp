#include "conversation/LineSplitter.h"

namespace quelm {

namespace {
// A held-back line up to this size keeps its buffer for the next one; a larger buffer is
// given back so that one long line does not pin megabytes for the rest of the answer.
constexpr qsizetype kKeepCapacity = 64 * 1024;
} // namespace

LineSplitter::LineSplitter(qsizetype maxLineBytes)
    : m_maxLineBytes(maxLineBytes) {}

void LineSplitter::releasePending() {
    if (m_pending.capacity() > kKeepCapacity) {
        m_pending = QByteArray();
    } else {
        m_pending.resize(0);
    }
}

LineSplitter::Status LineSplitter::overflow() {
    m_overflowed = true;
    m_pending = QByteArray();
    return Status::Overflowed;
}

} // namespace quelm
