// Which top-level blocks a changed Markdown text builds again, decided without any widget: as
// few as streaming allows, yet never a kept block that the new text reads differently.

#include "markdown/MarkdownIncrementalParser.h"

#include <QTest>

using namespace quelm;

class TestMarkdownIncrementalParser : public QObject {
    Q_OBJECT
private slots:
    void linksAcrossBlocks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from"); // where the new part of the text starts
        QTest::addColumn<bool>("links");
        QTest::newRow("inline link only") << "See [a](https://example.com)." << 0 << false;
        QTest::newRow("footnote reference") << "Claim[^1]." << 0 << true;
        // "See [" had arrived; the caret that makes it a footnote is new.
        QTest::newRow("footnote bracket already there") << "See [^1]" << 5 << true;
        QTest::newRow("footnote only in the old part") << "A[^1] and more" << 6 << false;
        QTest::newRow("link definition") << "[d]: https://example.com" << 0 << true;
        QTest::newRow("definition in a list in a quote") << "> - [d]: https://example.com" << 0 << true;
        QTest::newRow("label over two lines") << "[a\nb]: https://example.com" << 0 << true;
        QTest::newRow("bracket and colon inside a line") << "see [x]: not one" << 0 << false;
        const QString prose = QStringLiteral("a line of prose\n").repeated(150);
        QTest::newRow("label begun long before its colon")
            << prose + "[" + QString(900, QLatin1Char('x')) + "]: https://example.com"
            << int(prose.size()) + 901 << true;
    }
    void linksAcrossBlocks() {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(bool, links);
        QCOMPARE(MarkdownIncrementalParser::linksAcrossBlocks(text, from), links);
    }

    void rebuiltBlocks_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("first");           // the first block built again; -1: none changes
        QTest::addColumn<QStringList>("rebuilt"); // their sources, trimmed
        const QString t = QStringLiteral("# T\n\nOne.\n\n");
        QTest::newRow("last paragraph grows") << t + "Tw" << t + "Two." << 2 << QStringList{"Two."};
        QTest::newRow("a block after the last") << t << t + "Two." << 2 << QStringList{"Two."};
        // The delimiter row takes the paragraph's last line as the table's header.
        QTest::newRow("delimiter row under a paragraph")
            << "Intro\nName\n"
            << "Intro\nName\n|-|" << 0 << QStringList{"Intro", "Name\n|-|"};
        // Parsed again from its header line alone, the table would become a list.
        const QString table = QStringLiteral("a\n2. b\n|-|\n\n");
        QTest::newRow("growth after a table whose header was a paragraph line")
            << table + "c" << table + "cd" << 2 << QStringList{"cd"};
        const QString three = QStringLiteral("One.\n\nTwo.\n\nThree.");
        QTest::newRow("an edit in the middle")
            << three << "One.\n\nZwei.\n\nThree." << 1 << QStringList{"Zwei.", "Three."};
        QTest::newRow("the last block goes") << three << "One.\n\nTwo.\n" << 2 << QStringList{};
        QTest::newRow("same text, other line endings") << "a\r\n\r\nb"
                                                       << "a\n\nb" << -1 << QStringList{};
        QTest::newRow("a link whose definition arrives")
            << "See [d].\n\nmore\n\n"
            << "See [d].\n\nmore\n\n[d]: https://example.com" << 0 << QStringList{"See [d].", "more"};
    }
    void rebuiltBlocks() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, first);
        QFETCH(QStringList, rebuilt);
        MarkdownIncrementalParser parser;
        QVERIFY(parser.setText(before));
        const auto change = parser.setText(after);
        QCOMPARE(change ? int(change->first) : -1, first);
        QStringList sources;
        if (change) {
            for (const MarkdownIncrementalParser::Fresh& fresh : change->fresh) {
                QVERIFY(fresh.node);
                sources << fresh.block.source.trimmed();
            }
        }
        QCOMPARE(sources, rebuilt);
        QCOMPARE(parser.text(), QString(after).replace(QLatin1String("\r\n"), QLatin1String("\n")));

        // A text that grows is handed over by its new end alone: the same blocks are built.
        if (!after.startsWith(before) || before.contains(QLatin1Char('\r'))) {
            return;
        }
        MarkdownIncrementalParser grown;
        QVERIFY(grown.setText(before));
        const auto appended = grown.appendText(after.mid(before.size()));
        QCOMPARE(appended ? int(appended->first) : -1, first);
        QStringList appendedSources;
        if (appended) {
            for (const MarkdownIncrementalParser::Fresh& fresh : appended->fresh) {
                appendedSources << fresh.block.source.trimmed();
            }
        }
        QCOMPARE(appendedSources, rebuilt);
        QCOMPARE(grown.text(), parser.text());
    }

    // Text the parser refuses is shown as it is, in stretches small enough to be built and laid
    // out one at a time, each ending a line where there is one and never inside a character; as
    // it grows, only its last stretch is built again.
    void refusedTextComesInStretches_data() {
        QTest::addColumn<QString>("unit"); // repeated until the parser refuses the text
        QTest::newRow("paragraphs") << "A paragraph of a few words about the sync folder.\n\n";
        QTest::newRow("lines") << "one line of a log\n";
        QTest::newRow("one line of emoji") << QString::fromUtf8("\U0001F600");
    }
    void refusedTextComesInStretches() {
        QFETCH(QString, unit);
        QString text = unit.repeated(int(MarkdownParser::kMaxBytes / unit.toUtf8().size()) + 2);
        MarkdownIncrementalParser parser;
        const auto change = parser.setText(text);
        QVERIFY(change);
        QCOMPARE(change->first, qsizetype(0));
        QVERIFY(change->fresh.size() > 1);
        QString joined;
        for (const MarkdownIncrementalParser::Fresh& fresh : change->fresh) {
            const QString& source = fresh.block.source;
            QVERIFY(!fresh.node);
            QVERIFY(source.size() <= MarkdownIncrementalParser::kPlainBlockCharacters);
            QVERIFY(!source.back().isHighSurrogate());
            if (unit.endsWith(QLatin1Char('\n'))) {
                QVERIFY2(source.endsWith(QLatin1Char('\n')), qPrintable(source.right(40)));
            }
            QCOMPARE(fresh.block.offset, joined.size());
            joined += source;
        }
        QCOMPARE(joined, text);

        const qsizetype stretches = change->fresh.size();
        const auto grown = parser.appendText(unit);
        QVERIFY(grown);
        QCOMPARE(grown->first, stretches - 1);
        QVERIFY(grown->fresh.size() <= 2);
        QVERIFY(!grown->fresh.front().node);
    }
};

QTEST_GUILESS_MAIN(TestMarkdownIncrementalParser)
#include "tst_markdownincrementalparser.moc"
