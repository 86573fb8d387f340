// An answer streams into a MarkdownView as a growing text. Whatever prefix the view showed
// before, it must end exactly like a view given the whole text at once: same blocks, pieces
// shown by the right widgets, same text and formats.
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "markdown/ToolCodeBlock.h"
#include "media/MediaLoader.h"
#include "ui/Motion.h"

#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include <numeric>

using namespace quelm;

namespace {

// What a reader can tell apart, one line per piece and per item.
QStringList shown(const MarkdownView& view) {
    QStringList out;
    for (int b = 0; b < view.blockCount(); ++b) {
        for (int p = 0; p < view.pieceCount(b); ++p) {
            QWidget* widget = view.pieceWidget(b, p);
            if (view.pieceKind(b, p) == MarkdownPiece::Kind::Text) {
                // Checked before the text is read: a text piece must be shown by a live text view.
                if (!view.itemWidgets().contains(widget) || !qobject_cast<MarkdownTextView*>(widget)) {
                    out << QStringLiteral("%1.%2 text without its view").arg(b).arg(p);
                    continue;
                }
                out << QStringLiteral("%1.%2 text: %3").arg(b).arg(p).arg(view.pieceText(b, p));
            } else if (auto* code = qobject_cast<MarkdownCodeBlock*>(widget)) {
                out << QStringLiteral("%1.%2 code: %3").arg(b).arg(p).arg(code->codeBlock()->text());
            } else {
                out << QStringLiteral("%1.%2 other").arg(b).arg(p);
            }
        }
    }
    for (QWidget* item : view.itemWidgets()) {
        if (auto* run = qobject_cast<MarkdownTextView*>(item)) {
            out << run->document()->toHtml();
        }
    }
    return out;
}

// Pixels of the window as last painted (it draws only what changed) that differ from a fresh
// paint of it.
int stalePixels(QWidget& window) {
    const QImage shown =
        window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size()) {
        return fresh.width() * fresh.height();
    }
    int stale = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
        stale += int(std::inner_product(a, a + shown.width(), b, 0, std::plus<>(),
                                        [](QRgb x, QRgb y) { return x != y ? 1 : 0; }));
    }
    return stale;
}

} // namespace

class TestMarkdownViewGrowth : public QObject {
    Q_OBJECT
    MediaLoader m_media;

private slots:
    void initTestCase() { Motion::setScale(0); }

    void prefixThenWholeEndsLikeWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("prefixes"); // shown one after the other before the text
        // A run that holds only a rule has no characters, yet it is shown.
        QTest::newRow("a rule alone") << "---" << QStringList{"--"};
        QTest::newRow("a rule, then text") << "---\n\nafter" << QStringList{"---"};
        QTest::newRow("a rule before code") << "---\n\n```\nx\n```" << QStringList{"---\n\n"};
        QTest::newRow("code in a quote before a rule") << "> ```py\n\n---" << QStringList{"> ```py\n"};
        // Links are built from definitions anywhere in the text; one that was still arriving must
        // not keep the part of its destination or title that had arrived.
        QTest::newRow("link definition cut in its destination")
            << "See [the docs][d].\n\n[d]: https://example.com/docs"
            << QStringList{"See [the docs][d].\n\n[d]: https://ex"};
        QTest::newRow("link title on the next line")
            << "See [it][d].\n\n[d]: https://example.com\n  \"The title\""
            << QStringList{"See [it][d].\n\n[d]: https://example.com\n"};
        // A delimiter row makes the line above it a table header, reaching back past the blocks
        // a growing text parses again.
        QTest::newRow("table delimiter row under a paragraph")
            << "#\na\nb\nc\n|---|---|" << QStringList{"#\na\nb\n", "#\na\nb\nc\n|--"};
        // The paragraph lines left above a table's header, then more text: parsed again from where
        // the table really begins, not from the paragraph's first line.
        QTest::newRow("paragraph lines above a table, then text")
            << "# T\n\nSome\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\nmore\n\nlast"
            << QStringList{"# T\n\nSome\n| a | b |\n", "# T\n\nSome\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\nmo"};
        // On its own, the header line would start other blocks (indented code, a list).
        QTest::newRow("indented table header under a paragraph")
            << "a\n    b\n|-|\n\nc\n\nd" << QStringList{"a\n    b\n|-|\n\nc\n\n"};
        QTest::newRow("table header numbered like a list")
            << "a\n2. b\n|-|\n\nc\n\nd" << QStringList{"a\n2. b\n|-|\n\nc\n\n"};
        // The line that closes an HTML block grows after the block's end condition is met.
        QTest::newRow("HTML block's closing line grows")
            << "<pre>\n</pre> more" << QStringList{"<pre>\n</pre>"};
        // A footnote's reference was built before its definition had arrived.
        QTest::newRow("footnote label before its colon")
            << "Text[^1].\n\n[^1]: A note" << QStringList{"Text[^1].\n\n[^1]"};
        QTest::newRow("footnote reference in a quote's lazy line")
            << "> q\nA[^1]: b\n\nT[^0].\n\n[^1]: A note." << QStringList{"> q\nA[^1]: b\n\nT[^0].\n\n[^1]"};
        // A definition inside a container still defines a link for the whole text.
        QTest::newRow("link definition in a quote")
            << "See [d].\n\nmore\n\n> [d]: https://example.com" << QStringList{"See [d].\n\nmore\n\n> [d"};
    }
    void prefixThenWholeEndsLikeWhole() {
        QFETCH(QString, text);
        QFETCH(QStringList, prefixes);
        MarkdownView whole(m_media);
        whole.setMarkdown(text);
        MarkdownView streamed(m_media);
        for (const QString& prefix : prefixes) {
            streamed.setMarkdown(prefix);
        }
        streamed.setMarkdown(text);
        const QStringList expected = shown(whole);
        QVERIFY(!expected.join(QLatin1Char('\n')).contains(QLatin1String("without its view")));
        QCOMPARE(shown(streamed), expected);
    }

    // Code streaming into a shown answer draws only from its first change on: the new text,
    // and lines whose colours the new text changed (a comment closed below them, a word that
    // became a keyword). What is on the screen must match a fresh paint after every step.
    void growingCodeLeavesNothingStale_data() {
        QTest::addColumn<QStringList>("steps"); // the answer's text, one step after the other
        const QString fence = QStringLiteral("Before the code.\n\n```js\n");
        QTest::newRow("lines and a word that becomes a keyword")
            << QStringList{fence + "let a = 1;\ncon", fence + "let a = 1;\nconst b", fence + "let a = 1;\nconst b = 2;\n",
                           fence + "let a = 1;\nconst b = 2;\nreturn a + b;"};
        // Not a comment until it is closed: closing it colours the lines above the new text.
        QTest::newRow("a comment closed lines below its start")
            << QStringList{fence + "/* const a = 1;", fence + "/* const a = 1;\nlet b = 2;\n",
                           fence + "/* const a = 1;\nlet b = 2;\n*/ const c = \"x\";"};
        QTest::newRow("the fence closes, text follows")
            << QStringList{fence + "const a = 1;\n", fence + "const a = 1;\n```\n\nAfter the code.",
                           fence + "const a = 1;\n```\n\nAfter the code, a longer line."};
    }
    void growingCodeLeavesNothingStale() {
        QFETCH(QStringList, steps);
        QWidget window;
        window.resize(420, 320);
        MarkdownView view(m_media, &window);
        view.setGeometry(10, 10, 400, 300);
        view.setMarkdown(steps.first(), true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(stalePixels(window), 0);
        for (const QString& step : steps.mid(1)) {
            view.setMarkdown(step, true);
            QTRY_COMPARE(stalePixels(window), 0);
        }
    }

    // An answer that arrives faster than it can be laid out grows what is shown by a slice per
    // turn of the event loop, so that the window repaints in between; it still ends like the
    // whole text. So does a streaming answer whose first text is already long (its row built
    // late).
    void aLongGrowthIsShownInSlices_data() {
        QTest::addColumn<bool>("shortStart");
        QTest::newRow("after a short start") << true;
        QTest::newRow("streaming, from nothing") << false;
    }
    void aLongGrowthIsShownInSlices() {
        QFETCH(bool, shortStart);
        // Parsed whole however busy the machine is (the parser gives up on slow texts).
        MarkdownParser::setBudgetMs(60 * 60 * 1000);
        const auto restoreBudget = qScopeGuard([] { MarkdownParser::setBudgetMs(150); });
        const QString text = longText();
        MarkdownView whole(m_media);
        whole.setMarkdown(text);
        QTRY_VERIFY(!whole.isSettling());
        MarkdownView streamed(m_media);
        if (shortStart) {
            streamed.setMarkdown(text.left(100));
        }
        streamed.setMarkdown(text, true);
        QVERIFY(!streamed.markdown().isEmpty());
        QVERIFY(streamed.markdown().size() < text.size() / 2);
        QVERIFY(text.startsWith(streamed.markdown()));
        QTRY_COMPARE(streamed.markdown(), text);
        QCOMPARE(shown(streamed), shown(whole));
    }

    // A long finished answer (a conversation opened on it) is built a slice per turn too, so
    // that the window is never held up for long, but out of sight: nothing of it shows until all
    // of it is in and laid out, and then it is what the streamed answer ends as. A text that
    // replaces it meanwhile is shown at once.
    void aLongFinishedTextIsShownOnceWhole() {
        MarkdownParser::setBudgetMs(60 * 60 * 1000);
        const auto restoreBudget = qScopeGuard([] { MarkdownParser::setBudgetMs(150); });
        const QString text = longText();
        QWidget window;
        window.resize(620, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Made, as an answer's row is, before the row is shown: what Qt shows with the row must
        // not show the answer half-built either.
        QWidget row(&window);
        row.setGeometry(0, 0, 620, 420);
        MarkdownView view(m_media, &row);
        view.setGeometry(10, 10, 600, 400);

        view.setMarkdown(text);
        row.show();
        QVERIFY(view.isSettling());
        QVERIFY(!view.markdown().isEmpty());
        QVERIFY(view.markdown().size() < text.size() / 4);
        int turns = 0;
        while (view.isSettling() && turns < 10000) {
            for (QWidget* item : view.itemWidgets()) {
                QVERIFY(item->isHidden());
            }
            QCoreApplication::processEvents();
            ++turns;
        }
        QVERIFY(!view.isSettling());
        QVERIFY(turns > 2);
        QCOMPARE(view.markdown(), text);
        for (QWidget* item : view.itemWidgets()) {
            QVERIFY(!item->isHidden());
        }
        QVERIFY(view.heightForWidth(view.width()) > 1000);
        MarkdownView streamed(m_media);
        streamed.setMarkdown(text, true);
        QTRY_COMPARE(streamed.markdown(), text);
        QCOMPARE(shown(view), shown(streamed));

        // The same text set again while it is laid out (its row refreshed) keeps it out of sight.
        MarkdownView again(m_media, &window);
        again.setGeometry(10, 10, 600, 400);
        again.show();
        again.setMarkdown(text);
        // One turn at a time: the first turn after the last slice lays out only a share of it.
        for (int turn = 0; again.markdown() != text && turn < 10000; ++turn) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(again.markdown(), text);
        QVERIFY(again.isSettling());
        again.setMarkdown(text);
        QVERIFY(again.isSettling());
        QTRY_VERIFY(!again.isSettling());

        MarkdownView replaced(m_media, &window);
        replaced.setGeometry(10, 10, 600, 400);
        replaced.show();
        replaced.setMarkdown(text);
        QVERIFY(replaced.isSettling());
        replaced.setMarkdown(QStringLiteral("Short **answer**."));
        QVERIFY(!replaced.isSettling());
        QCOMPARE(replaced.blockCount(), 1);
        QCOMPARE(replaced.pieceText(0, 0), QStringLiteral("Short answer."));
        QVERIFY(!replaced.itemWidgets().constFirst()->isHidden());
        // The slices still posted for the text it replaced change nothing.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(replaced.markdown(), QStringLiteral("Short **answer**."));
    }

    // While the rest of a long finished answer is still being built, the runs already built are
    // laid out on other threads, not all of it only once it is in. A link defined at its very
    // end makes the last slice build the text again from its first paragraph, through runs laid
    // out meanwhile; it still ends like the answer streamed in.
    void aLongFinishedTextIsLaidOutWhileBuilt_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("shows"); // in the answer once it is all in
        QTest::newRow("sections") << QString() << QStringLiteral("[the docs][d]");
        QTest::newRow("a link defined at the end")
            << QStringLiteral("\n[d]: https://example.com/defined\n") << QStringLiteral("example.com/defined");
    }
    void aLongFinishedTextIsLaidOutWhileBuilt() {
        QFETCH(QString, end);
        QFETCH(QString, shows);
        MarkdownParser::setBudgetMs(60 * 60 * 1000);
        const auto restoreBudget = qScopeGuard([] { MarkdownParser::setBudgetMs(150); });
        const QString text = QStringLiteral("See [the docs][d].\n\n") + longText() + end;
        MarkdownView view(m_media);
        view.setGeometry(0, 0, 600, 400);
        view.setMarkdown(text);
        QVERIFY(view.isSettling());
        // A run's document is out on another thread while it has no parent; back, it keeps the
        // width it was laid out at.
        bool laidOutMeanwhile = false;
        for (int turn = 0; view.markdown() != text && turn < 10000; ++turn) {
            for (QWidget* item : view.itemWidgets()) {
                if (auto* run = qobject_cast<MarkdownTextView*>(item)) {
                    laidOutMeanwhile = laidOutMeanwhile || !run->document()->parent() ||
                                       run->document()->textWidth() == run->textWidthFor(600);
                }
            }
            QCoreApplication::processEvents();
        }
        QCOMPARE(view.markdown(), text);
        QVERIFY(laidOutMeanwhile);
        QTRY_VERIFY(!view.isSettling());
        MarkdownView streamed(m_media);
        streamed.setMarkdown(text, true);
        QTRY_COMPARE(streamed.markdown(), text);
        const QStringList expected = shown(streamed);
        QVERIFY(expected.join(QLatin1Char('\n')).contains(shows));
        QCOMPARE(shown(view), expected);
    }

private:
    static QString longText() {
        QString text = QStringLiteral("# Notes\n\n");
        for (int i = 0; text.size() < 100 * 1024; ++i) {
            text += QStringLiteral("Paragraph %1 with **bold** and a [link](https://example.com/%1).\n\n"
                                   "- item\n  - nested\n\n```js\nconst x%1 = %1;\n```\n\n")
                        .arg(i);
        }
        return text;
    }
};

QTEST_MAIN(TestMarkdownViewGrowth)
#include "tst_markdownview_growth.moc"
