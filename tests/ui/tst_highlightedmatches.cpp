/*
 * Checks that queryMatchRanges finds a search query in a text as (start, length) pairs in UTF-16
 * units. The query is trimmed and compared case-folded and canonically equivalent, over whole
 * characters only, with matches that never overlap. highlightedMatches keeps the text and gives
 * each match an accent-coloured, semibold format.
 */
#include "ui/HighlightedMatches.h"

#include "ui/Style.h"

#include <QApplication>
#include <QTest>

using namespace quelm;

using Ranges = QList<QPair<int, int>>;

class TestHighlightedMatches : public QObject {
    Q_OBJECT
private slots:
    void matches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Ranges>("expected");
        QTest::newRow("empty query") << "Data"
                                     << "" << Ranges{};
        QTest::newRow("spaces only") << "Data"
                                     << "   " << Ranges{};
        QTest::newRow("case folded, query trimmed") << "Data and DATA"
                                                    << " data " << Ranges{{0, 4}, {9, 4}};
        QTest::newRow("no overlap, four") << "aaaa"
                                          << "aa" << Ranges{{0, 2}, {2, 2}};
        // After the match at 0 the search resumes at 2, where only one "a" is left, so no second
        // match is found.
        QTest::newRow("no overlap, three") << "aaa"
                                           << "aa" << Ranges{{0, 2}};
        QTest::newRow("diacritics count") << QString::fromUtf8("Café") << "cafe" << Ranges{};
        QTest::newRow("inner space kept") << "A B c"
                                          << "a b" << Ranges{{0, 3}};
        // The decomposed "e" plus combining accent spans two units, so the match is 5 long,
        // although the query has 4 characters.
        QTest::newRow("decomposed matches precomposed")
            << QString::fromUtf8("Cafe\u0301 noir") << QString::fromUtf8("café") << Ranges{{0, 5}};
        // The first "e" carries a combining accent, so only the bare "e" at index 2 counts.
        QTest::newRow("whole characters only") << QString::fromUtf8("e\u0301e") << "e" << Ranges{{2, 1}};
        // The emoji is a surrogate pair (2 units), and with the space after it, "Hello" starts at
        // 3.
        QTest::newRow("emoji before match")
            << QString::fromUtf8("\U0001F600 Hello") << "hello" << Ranges{{3, 5}};
        QTest::newRow("no match") << "quelm"
                                  << "xyz" << Ranges{};
    }
    void matches() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(Ranges, expected);
        QCOMPARE(queryMatchRanges(text, query), expected);
    }

    void matchedRunsCarryAccentAndSemibold() {
        const HighlightedText plain = highlightedMatches(QStringLiteral("Data"), QStringLiteral("  "));
        QCOMPARE(plain.text, QStringLiteral("Data"));
        QVERIFY(plain.ranges.isEmpty());

        const HighlightedText result =
            highlightedMatches(QStringLiteral("Data and DATA"), QStringLiteral("data"));
        QCOMPARE(result.text, QStringLiteral("Data and DATA"));
        QCOMPARE(result.ranges.size(), 2);
        for (const auto& range : result.ranges) {
            QCOMPARE(range.format.foreground().color(), Style::accentColor());
            QCOMPARE(range.format.fontWeight(), int(QFont::DemiBold));
            // Besides colour and weight, the format carries a fixed 13-pixel font.
            QCOMPARE(range.format.font().pixelSize(), 13);
        }
    }
};

QTEST_MAIN(TestHighlightedMatches)
#include "tst_highlightedmatches.moc"
