// The answer stream's line splitter and frame decoder, as the stream reader combines them.
//
// Properties: however the bytes are cut into pieces (one piece, byte by byte, random cuts with
// empty pieces), the same events come out and the splitter ends in the same state; the events are
// those of a plain reference split at LF, CR and CR LF, each line decoded by a fresh decoder (so
// the decoder's reused parser carries nothing from one line to the next).
#include "support/FuzzSupport.h"

#include "conversation/ChatFrameDecoder.h"
#include "conversation/LineSplitter.h"

#include <QList>
#include <QStringList>

#include <cstdint>

using namespace quelm;

namespace {

struct Outcome {
    QList<ChatStreamEvent> events;
    bool overflowed = false;
    bool operator==(const Outcome&) const = default;
};

QString describe(const Outcome& outcome) {
    QStringList lines;
    for (const ChatStreamEvent& event : outcome.events) {
        lines.append(event.debugText().left(200));
    }
    if (outcome.overflowed) {
        lines.append(QStringLiteral("<overflowed>"));
    }
    return lines.join(QLatin1Char('\n'));
}

template <typename Cutter> Outcome run(const QByteArray& bytes, qsizetype maxLine, Cutter nextPieceSize) {
    Outcome outcome;
    LineSplitter splitter(maxLine);
    const ChatFrameDecoder decoder;
    auto onLine = [&](QByteArrayView line) {
        if (auto event = decoder.decode(line)) {
            outcome.events.append(std::move(*event));
        }
        return true;
    };
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype size = std::min(nextPieceSize(), bytes.size() - pos);
        // A copy, so that a read past the piece is a read past an allocation.
        const QByteArray piece = bytes.mid(pos, size);
        if (splitter.feed(piece, onLine) == LineSplitter::Status::Overflowed) {
            outcome.overflowed = true;
            return outcome;
        }
        pos += size;
    }
    if (splitter.finish(onLine) == LineSplitter::Status::Overflowed) {
        outcome.overflowed = true;
    }
    fuzz::check(splitter.pendingBytes() == 0, "nothing is held back after the end of the stream");
    return outcome;
}

Outcome reference(const QByteArray& bytes, qsizetype maxLine) {
    Outcome outcome;
    auto take = [&](const QByteArray& line) {
        if (line.size() > maxLine) {
            outcome.overflowed = true;
            return false;
        }
        const ChatFrameDecoder fresh;
        if (auto event = fresh.decode(line)) {
            outcome.events.append(std::move(*event));
        }
        return true;
    };
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r') {
            line.append(c);
            continue;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
            ++i;
        }
        if (!take(line)) {
            return outcome;
        }
        line.clear();
    }
    if (!line.isEmpty()) {
        take(line);
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // Two control bytes: the line limit (the real one, or a small one so that overflow is
    // reached), and the seed of the random cutting.
    const std::uint8_t mode = data[0];
    const qsizetype maxLine = (mode & 0x80) ? qsizetype(mode & 0x7f) + 1 : LineSplitter::kDefaultMaxLineBytes;
    std::uint32_t state = 0x9e3779b9u ^ (std::uint32_t(data[1]) * 0x01000193u);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const Outcome whole = run(bytes, maxLine, [&] { return bytes.size(); });
    const Outcome expected = reference(bytes, maxLine);
    fuzz::check(whole == expected, "one piece gives the reference split's events",
                QStringLiteral("one piece:\n%1\nreference:\n%2\ninput: %3")
                    .arg(describe(whole), describe(expected), fuzz::show(bytes)));

    const Outcome byByte = run(bytes, maxLine, [] { return qsizetype(1); });
    fuzz::check(byByte == whole, "byte by byte gives the events of one piece",
                QStringLiteral("byte by byte:\n%1\none piece:\n%2").arg(describe(byByte), describe(whole)));

    const Outcome randomCuts = run(bytes, maxLine, [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return qsizetype(state % 9); // empty pieces included
    });
    fuzz::check(
        randomCuts == whole, "random cuts give the events of one piece",
        QStringLiteral("random cuts:\n%1\none piece:\n%2").arg(describe(randomCuts), describe(whole)));
    return 0;
}
