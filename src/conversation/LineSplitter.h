#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace quelm {

// Cuts a byte stream that arrives in arbitrary pieces into lines. A line ends at LF, CR or
// CR LF (a CR LF pair split between two pieces counts once); the break is not part of the line.
// Bytes are never decoded here, so a multi-byte character split between pieces is simply
// joined again. Only an unfinished line is kept between pieces, and it may not grow past
// maxLineBytes: a longer line puts the splitter into the overflowed state for good.
class LineSplitter {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = 8 * 1024 * 1024;

    enum class Status {
        Ok,        // every complete line was handed out
        Stopped,   // onLine returned false; the rest of this piece was dropped
        Overflowed // a line grew past maxLineBytes; no further lines come out
    };

    explicit LineSplitter(qsizetype maxLineBytes = kDefaultMaxLineBytes);

    qsizetype maxLineBytes() const { return m_maxLineBytes; }
    bool overflowed() const { return m_overflowed; }
    // Bytes of the unfinished line held back for the next piece.
    qsizetype pendingBytes() const { return m_pending.size(); }

    // Calls onLine(QByteArrayView) for each line completed by bytes, in order, until it
    // returns false. The view is valid only during the call.
    template <typename OnLine> Status feed(QByteArrayView bytes, OnLine&& onLine);

    // The end of the stream: hands out the last line when it had no break.
    template <typename OnLine> Status finish(OnLine&& onLine);

private:
    void releasePending();
    Status overflow();

    qsizetype m_maxLineBytes;
    QByteArray m_pending;
    bool m_skipLF = false; // the previous piece ended with CR; a leading LF belongs to it
    bool m_overflowed = false;
};

template <typename OnLine> LineSplitter::Status LineSplitter::feed(QByteArrayView bytes, OnLine&& onLine) {
    if (m_overflowed) {
        return Status::Overflowed;
    }
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    if (m_skipLF && size > 0) {
        m_skipLF = false;
        if (data[0] == '\n') {
            pos = 1;
        }
    }
    while (pos < size) {
        // LF is the usual break; a CR is looked for only before it, so a line costs two
        // vectorised scans of its own bytes and nothing more.
        const qsizetype rest = size - pos;
        const char* lf = static_cast<const char*>(std::memchr(data + pos, '\n', rest));
        const qsizetype scan = lf ? lf - (data + pos) : rest;
        const char* cr = static_cast<const char*>(std::memchr(data + pos, '\r', scan));
        const char* brk = cr ? cr : lf;
        if (!brk) {
            if (m_pending.size() + rest > m_maxLineBytes) {
                return overflow();
            }
            m_pending.append(data + pos, rest);
            return Status::Ok;
        }
        const qsizetype length = brk - (data + pos);
        QByteArrayView line;
        if (m_pending.isEmpty()) {
            if (length > m_maxLineBytes) {
                return overflow();
            }
            line = QByteArrayView(data + pos, length);
        } else {
            if (m_pending.size() + length > m_maxLineBytes) {
                return overflow();
            }
            m_pending.append(data + pos, length);
            line = QByteArrayView(m_pending);
        }
        pos += length + 1;
        if (*brk == '\r') {
            if (pos < size) {
                if (data[pos] == '\n') {
                    ++pos;
                }
            } else {
                m_skipLF = true;
            }
        }
        const bool go = onLine(line);
        if (!m_pending.isEmpty()) {
            releasePending();
        }
        if (!go) {
            return Status::Stopped;
        }
    }
    return Status::Ok;
}

template <typename OnLine> LineSplitter::Status LineSplitter::finish(OnLine&& onLine) {
    if (m_overflowed) {
        return Status::Overflowed;
    }
    m_skipLF = false;
    if (m_pending.isEmpty()) {
        return Status::Ok;
    }
    const bool go = onLine(QByteArrayView(m_pending));
    releasePending();
    return go ? Status::Ok : Status::Stopped;
}

} // namespace quelm
