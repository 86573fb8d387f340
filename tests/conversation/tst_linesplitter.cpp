/*
 * Tests LineSplitter, which turns a byte stream fed in arbitrary pieces into lines and hands each
 * line to a callback that returns whether to go on. The split helper drives one splitter through
 * feed for every piece, then finish, and keeps the lines and the last status; it stops at the
 * first status other than Ok. The data-driven cases check that LF, CR and CRLF breaks give the
 * same lines wherever the pieces are cut, and that a per-line byte cap ends the stream with
 * Overflowed. Further cases check stopping on request and that only the unfinished line stays
 * buffered.
 */
#include "conversation/LineSplitter.h"

#include <QTest>

using namespace quelm;

namespace {

// Result of one split: the lines in the order delivered and the status of the last feed or finish
// call, which stays Ok only when every call succeeded.
struct Run {
    QList<QByteArray> lines;
    LineSplitter::Status status = LineSplitter::Status::Ok;
};

// Feeds the pieces in order, then ends the stream.
Run split(const QList<QByteArray>& pieces, qsizetype maxLine = LineSplitter::kDefaultMaxLineBytes) {
    Run run;
    LineSplitter splitter(maxLine);
    // A QByteArrayView owns nothing, so each line is copied into the run before the callback
    // returns; returning true lets the splitter go on.
    auto collect = [&run](QByteArrayView line) {
        run.lines.append(line.toByteArray());
        return true;
    };
    for (const QByteArray& piece : pieces) {
        run.status = splitter.feed(piece, collect);
        // A failing piece ends the run without finish, so the cap cases see only the lines
        // delivered before the overflow.
        if (run.status != LineSplitter::Status::Ok) {
            return run;
        }
    }
    // finish hands over the last line when the body does not end in a break: for "a\nbb\nccc" it
    // delivers ccc, since no break ever completes it.
    run.status = splitter.finish(collect);
    return run;
}

} // namespace

class TestLineSplitter : public QObject {
    Q_OBJECT
private slots:
    // Every body is split at every single position and also fed byte by byte: the lines
    // must not depend on where the pieces were cut.
    void lines_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::newRow("LF") << QByteArray("a\nbb\nccc") << QList<QByteArray>{"a", "bb", "ccc"};
        QTest::newRow("CR") << QByteArray("a\rbb\rccc") << QList<QByteArray>{"a", "bb", "ccc"};
        QTest::newRow("CRLF") << QByteArray("a\r\nbb\r\nccc") << QList<QByteArray>{"a", "bb", "ccc"};
        QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
        QTest::newRow("trailing break adds no line") << QByteArray("a\n") << QList<QByteArray>{"a"};
        // The byte-by-byte run puts the CR and the LF in separate feed calls, so one CRLF must
        // still count as one break when its two bytes arrive apart.
        QTest::newRow("trailing CRLF adds no line") << QByteArray("a\r\n") << QList<QByteArray>{"a"};
        QTest::newRow("empty lines kept") << QByteArray("a\n\nb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("leading break") << QByteArray("\nx") << QList<QByteArray>{"", "x"};
        // An empty body yields no lines at all, not one empty line.
        QTest::newRow("empty body") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("multi-byte characters kept whole")
            << QByteArray("h\xc3\xa9llo\n\xe2\x82\xac\xf0\x9f\x98\x80")
            << QList<QByteArray>{"h\xc3\xa9llo", "\xe2\x82\xac\xf0\x9f\x98\x80"};
        // Each SSE event ends in a blank line, which arrives as an empty string; the final "\n\n"
        // gives one empty line, because the trailing break adds none.
        QTest::newRow("SSE frames") << QByteArray("data: {\"type\":\"finish\"}\n\ndata: x\n\n")
                                    << QList<QByteArray>{"data: {\"type\":\"finish\"}", "", "data: x", ""};
    }
    void lines() {
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, expected);

        // The whole body in one piece first, then every two-piece cut from 0 to size, so cuts at
        // either end also feed an empty piece.
        QCOMPARE(split({body}).lines, expected);
        for (qsizetype cut = 0; cut <= body.size(); ++cut) {
            const Run run = split({body.left(cut), body.mid(cut)});
            QVERIFY2(run.lines == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        // One byte per piece splits every multi-byte character and every CRLF pair across feed
        // calls.
        QList<QByteArray> bytes;
        for (char c : body) {
            bytes.append(QByteArray(1, c));
        }
        QCOMPARE(split(bytes).lines, expected);
    }

    void cap_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<bool>("overflow");
        // All cap rows run with a cap of 8 bytes: a line of exactly 8 passes and a line of 9
        // overflows, whether or not its break has come.
        QTest::newRow("line at the cap")
            << QList<QByteArray>{"12345678\nab"} << QList<QByteArray>{"12345678", "ab"} << false;
        // The break bytes do not count toward the cap: 8 digits followed by CRLF stay within it.
        QTest::newRow("line at the cap over pieces")
            << QList<QByteArray>{"1234", "5678", "\r\n"} << QList<QByteArray>{"12345678"} << false;
        QTest::newRow("one byte over in one piece")
            << QList<QByteArray>{"a\n123456789\nb"} << QList<QByteArray>{"a"} << true;
        // The cap is hit while the line is still pending: 5 bytes and then 4 more make 9 before
        // any break arrives.
        QTest::newRow("over before any break arrives")
            << QList<QByteArray>{"a\n12345", "6789"} << QList<QByteArray>{"a"} << true;
        QTest::newRow("over in the last line without break")
            << QList<QByteArray>{"a\n", "123456789"} << QList<QByteArray>{"a"} << true;
        // The first piece overflows, so split stops there and "ok" is never seen.
        QTest::newRow("no further lines after overflow")
            << QList<QByteArray>{"123456789", "\nok\n"} << QList<QByteArray>{} << true;
        // 100 lines of 7 bytes, 800 bytes in one piece, show the cap applies to each line and not
        // to a piece.
        QTest::newRow("many short lines are fine") << QList<QByteArray>{QByteArray("1234567\n").repeated(100)}
                                                   << QList<QByteArray>(100, "1234567") << false;
    }
    void cap() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(bool, overflow);
        const Run run = split(pieces, 8);
        QCOMPARE(run.lines, expected);
        QCOMPARE(run.status == LineSplitter::Status::Overflowed, overflow);
    }

    void stopsWhenAsked() {
        LineSplitter splitter;
        QList<QByteArray> lines;
        // The callback refuses after its second line, so feed stops with Stopped and c is never
        // delivered, although its break is already there.
        const auto status = splitter.feed("a\nb\nc\n", [&lines](QByteArrayView line) {
            lines.append(line.toByteArray());
            return lines.size() < 2;
        });
        QCOMPARE(status, LineSplitter::Status::Stopped);
        QCOMPARE(lines, (QList<QByteArray>{"a", "b"}));
    }

    // A long line held across pieces is released once it is complete.
    void holdsOnlyTheUnfinishedLine() {
        LineSplitter splitter;
        auto ignore = [](QByteArrayView) { return true; };
        // pendingBytes counts the line with no break yet: 100000 after this feed, then 3 for abc
        // once the break has released the long line.
        splitter.feed(QByteArray(100'000, 'x'), ignore);
        QCOMPARE(splitter.pendingBytes(), 100'000);
        splitter.feed("\nabc", ignore);
        QCOMPARE(splitter.pendingBytes(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLineSplitter)
#include "tst_linesplitter.moc"
