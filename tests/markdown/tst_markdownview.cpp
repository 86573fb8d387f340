// Answer Markdown as documents and widgets: what the cmark-gfm tree becomes, text blocks sharing
// one document per run, streaming that rebuilds only the last block, selection and links, and
// the bound on parsing.
#include "markdown/MarkdownBlockBuilder.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownIncrementalParser.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/MarkdownView.h"
#include "media/MediaImageView.h"
#include "media/MediaLoader.h"
#include "markdown/ToolCodeBlock.h"
#include "ui/Motion.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>

#include <cmark-gfm.h>

using namespace quelm;

namespace {

// How deep the quotes of a document nest.
int quoteDepth(QTextFrame* frame) {
    // Depth is the deepest chain of child frames, counting one level only for frames that carry
    // the quote bar property; other frames, such as a table's, add nothing but pass their inner
    // depth through. A quote frame inside a quote frame gives 2.
    int depth = 0;
    for (QTextFrame* child : frame->childFrames()) {
        const bool quote = child->frameFormat().hasProperty(MarkdownBlockBuilder::kQuoteBarProperty);
        depth = std::max(depth, quoteDepth(child) + (quote ? 1 : 0));
    }
    return depth;
}

// Pieces of the first top-level block of text, as "text", "code:<lang>" or "image:<src>",
// each with its indent and number of quote bars when not zero; text with the depth of the
// quotes inside its document (">2").
QStringList pieces(const QString& text, std::vector<MarkdownPiece>* out = nullptr) {
    // Only the tree's first top-level node goes to the builder, so each case must be one block at
    // the top; the list case works because its code block sits inside the list item.
    const MarkdownTree tree = MarkdownParser::parseNow(text.toUtf8());
    MarkdownBlockBuilder builder;
    auto built = builder.build(cmark_node_first_child(tree.get()));
    QStringList result;
    for (const auto& p : built) {
        // The label starts with the kind. A fence with no language gives "code:", and one with
        // "sh" gives "code:sh".
        QString d = p.kind == MarkdownPiece::Kind::Text   ? QStringLiteral("text")
                    : p.kind == MarkdownPiece::Kind::Code ? QStringLiteral("code:") + p.language
                                                          : QStringLiteral("image:") + p.imageSource;
        // A positive indent appends "@indented" and a negative one a bare "@", so expected strings
        // tell the sign apart; zero appends nothing.
        if (p.indent) {
            d += QStringLiteral("@%1").arg(p.indent > 0 ? QStringLiteral("indented") : QString());
        }
        // The number of quote bars drawn beside the piece, e.g. "|1" for code inside one quote.
        if (!p.quoteBars.isEmpty()) {
            d += QStringLiteral("|%1").arg(p.quoteBars.size());
        }
        // Only text pieces report quote depth, since quotes around text are frames inside the
        // text's document rather than bars.
        if (p.kind == MarkdownPiece::Kind::Text && quoteDepth(p.document->rootFrame()) > 0) {
            d += QStringLiteral(">%1").arg(quoteDepth(p.document->rootFrame()));
        }
        result << d;
    }
    // Moved out only after the labels are made, because making them reads each piece's document;
    // callers pass out to inspect those documents.
    if (out) {
        *out = std::move(built);
    }
    return result;
}

// Six sections, each a heading, a paragraph with inline code and a link, a list with a nested
// item, a table, a js fence and a quote. The section number goes into each so that no two blocks
// read the same.
QString longAnswer() {
    QString s;
    for (int i = 0; i < 6; ++i) {
        s +=
            QStringLiteral("## Part %1\n\nSome *prose* with `code` and a [link](https://example.com/%1).\n\n")
                .arg(i);
        s += QStringLiteral("- one\n- two\n  - nested\n\n| a | b |\n|---|---|\n| %1 | x |\n\n").arg(i);
        s += QStringLiteral("```js\nconst x = %1; // note\n```\n\n> quoted %1\n\n").arg(i);
    }
    return s;
}

} // namespace

// Stands in for the user's browser.

namespace {

// Counts the layouts of the text documents a widget's text views are given, by the thread that
// laid them out: a document's layout asks for its update from there.
class LayoutThreads : public QObject {
public:
    // Parented to the widget, so it is deleted with it; the filter on the widget sees each child
    // it is given.
    explicit LayoutThreads(QWidget* widget)
        : QObject(widget) {
        widget->installEventFilter(this);
    }
    // Read under the mutex because the counters are raised from whatever thread emits the layout's
    // update.
    int onGui() const {
        const QMutexLocker lock(&m_mutex);
        return m_onGui;
    }
    int aside() const {
        const QMutexLocker lock(&m_mutex);
        return m_aside;
    }

protected:
    // Works on two levels. On the watched widget, every new child gets this filter as well. On a
    // text view child, each text document it is given has its layout's update connected, at most
    // once per document.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ChildAdded) {
            return false;
        }
        // A child widget is told of while it is still being made: its class is not known yet.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // ChildAdded arrives before the child's constructor is done, so the filter goes on every
        // child. The cast to MarkdownTextView is made later, when that child's own children arrive
        // and its class is known.
        if (watched == parent()) {
            child->installEventFilter(this);
        } else if (auto* document = qobject_cast<QTextDocument*>(child);
                   document && qobject_cast<MarkdownTextView*>(watched) && !m_documents.contains(document)) {
            m_documents.insert(document);
            // A direct connection runs the lambda on the emitting thread, so currentThread tells
            // where the layout ran; a queued call would always run on the GUI thread and count
            // everything there.
            connect(
                document->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                [this] {
                    const QMutexLocker lock(&m_mutex);
                    ++(QThread::currentThread() == qApp->thread() ? m_onGui : m_aside);
                },
                Qt::DirectConnection);
        }
        return false;
    }

private:
    // Documents already connected, so a document seen again is not counted twice.
    QSet<QObject*> m_documents;
    mutable QMutex m_mutex;
    // Layout updates emitted on the GUI thread and on any other thread, respectively.
    int m_onGui = 0;
    int m_aside = 0;
};

} // namespace

// Registered through QDesktopServices::setUrlHandler with the slot name "open", which must match
// this slot.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class TestMarkdownView : public QObject {
    Q_OBJECT
    MediaLoader m_media;

private slots:
    void initTestCase() { Motion::setScale(0); }

    void blockPieces_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("paragraph") << "Hello *there*" << QStringList{"text"};
        QTest::newRow("fenced code") << "```rust\nfn x() {}\n```" << QStringList{"code:rust"};
        // Only the first word of the info string, cut off here by a tab, becomes the language.
        QTest::newRow("fence info of several words")
            << "```python\ttitle=\"x.py\" linenos\nx = 1\n```" << QStringList{"code:python"};
        QTest::newRow("block image") << "![alt](media:a.png)" << QStringList{"image:media:a.png"};
        // An image with words around it stays inline in the text piece; only an image alone in its
        // paragraph becomes an image piece.
        QTest::newRow("image inside a line stays text")
            << "See ![alt](media:a.png) here" << QStringList{"text"};
        QTest::newRow("quote") << "> a\n> b" << QStringList{"text>1"};
        QTest::newRow("nested quote") << "> a\n>\n> > b" << QStringList{"text>2"};
        QTest::newRow("code inside a list item keeps its depth")
            << "1. Run:\n\n   ```sh\n   make\n   ```\n2. Done"
            << QStringList{"text", "code:sh@indented", "text"};
        // A fence without a language gives an empty one: "code:", indented, with one quote bar.
        QTest::newRow("code inside a quote")
            << "> x\n>\n> ```\n> y\n> ```" << QStringList{"text>1", "code:@indented|1"};
        QTest::newRow("text after code goes on in the quote")
            << "> x\n>\n> ```\n> y\n> ```\n>\n> z" << QStringList{"text>1", "code:@indented|1", "text>1"};
        // A table is not a piece of its own; it becomes a QTextTable inside the text document, as
        // documentContent checks.
        QTest::newRow("table") << "| a |\n|---|\n| 1 |" << QStringList{"text"};
    }
    void blockPieces() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, expected);
        QCOMPARE(pieces(markdown), expected);
    }

    void documentContent() {
        std::vector<MarkdownPiece> built;
        pieces(QStringLiteral("| h1 | h2 |\n|:--|--:|\n| `a` | ~~b~~ |\n| c | **d** |"), &built);
        QTextDocument* doc = built.front().document;
        QTextTable* table = nullptr;
        // table ends up as the cast of the last child frame of the root; with the table as the
        // only such frame, that is the table.
        for (QTextFrame* f : doc->rootFrame()->childFrames()) {
            table = qobject_cast<QTextTable*>(f);
        }
        QVERIFY(table);
        // Header plus two body rows; the delimiter row is not a row of the table.
        QCOMPARE(table->rows(), 3);
        QCOMPARE(table->columns(), 2);
        QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("h1"));
        // The masked alignment keeps only the horizontal part; "--:" in the second column asks for
        // right alignment.
        QCOMPARE(table->cellAt(0, 1).firstCursorPosition().blockFormat().alignment() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QTextCursor header = table->cellAt(0, 0).firstCursorPosition();
        // At a cell's start the cursor reports the format of the character before it, so it moves
        // one character to read the cell's first character.
        header.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(header.charFormat().fontWeight(), int(QFont::DemiBold));
        QTextCursor strike = table->cellAt(1, 1).firstCursorPosition();
        strike.movePosition(QTextCursor::NextCharacter);
        QVERIFY(strike.charFormat().fontStrikeOut());
        QTextCursor code = table->cellAt(1, 0).firstCursorPosition();
        code.movePosition(QTextCursor::NextCharacter);
        // qRound(15 * 0.92) is qRound(13.8), so inline code is expected at 14 pixels with a
        // visible background.
        QCOMPARE(code.charFormat().font().pixelSize(), qRound(15 * 0.92));
        QVERIFY(code.charFormat().background().color().alpha() > 0);
    }

    void textIsDataNotMarkup() {
        std::vector<MarkdownPiece> built;
        pieces(QStringLiteral("<b>not bold</b> &amp; <img src=x onerror=y>"), &built);
        // Raw HTML stays literal text; only the entity &amp; is turned into &, and no tag is read
        // as markup.
        QCOMPARE(built.front().document->toPlainText(),
                 QStringLiteral("<b>not bold</b> & <img src=x onerror=y>"));
    }

    void headingsAndLists() {
        std::vector<MarkdownPiece> built;
        pieces(QStringLiteral("# Title"), &built);
        QTextCursor c(built.front().document);
        c.movePosition(QTextCursor::NextCharacter);
        // Read after the first character, for the same reason as in documentContent.
        QCOMPARE(c.charFormat().font().pixelSize(), 20);
        QCOMPARE(c.blockFormat().topMargin(), 8.0);

        // An ordered list that starts at 3 keeps its own numbers rather than being renumbered from
        // 1.
        pieces(QStringLiteral("3. three\n4. four\n- [x] done"), &built);
        const QString text = built.front().document->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("3.")) && text.contains(QStringLiteral("4.")),
                 qPrintable(text));
    }

    void textBlocksShareOneDocument() {
        MarkdownView view(m_media);
        view.setMarkdown(longAnswer());
        // Per section: heading, paragraph, list, table, code block, quote. Only the code blocks
        // cut the text: a run before each and one after the last.
        int code = 0;
        // Thirty-six blocks, six per section, with a code block as the fifth of each.
        for (int i = 0; i < view.blockCount(); ++i) {
            code += view.pieceKind(i, 0) == MarkdownPiece::Kind::Code ? 1 : 0;
        }
        QCOMPARE(code, 6);
        // Seven text runs and six code widgets make 2 * 6 + 1 = 13 item widgets; blocks 0 to 3 of
        // the first section share the first run's widget.
        QCOMPARE(view.textRunCount(), code + 1);
        QCOMPARE(view.itemWidgets().size(), 2 * code + 1);
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(view.pieceWidget(i, 0), view.pieceWidget(0, 0));
        }
        // The heading's text comes without its "##" marker.
        QCOMPARE(view.pieceText(0, 0), QStringLiteral("Part 0"));
        // List markers are part of the text, so a copied list keeps them.
        QCOMPARE(view.pieceText(2, 0), QStringLiteral("• one\n• two\n◦ nested"));
    }

    void streamingRebuildsOnlyTheLastBlock() {
        const QString answer = longAnswer();
        MarkdownView view(m_media);
        view.resize(600, 400);
        int builds = 0;
        int blocks = 0;
        QList<QList<QWidget*>> earlier;
        QStringList earlierText;
        // Grows by 20 characters a step; the last end may pass the text's size, and left() then
        // hands over the whole text.
        for (qsizetype end = 20; end < answer.size() + 20; end += 20) {
            view.setMarkdown(answer.left(end));
            const int count = view.blockCount();
            // Every block but the last two keeps its widgets and its text from the previous update.
            for (int i = 0; i + 2 < std::min<int>(count, earlier.size()); ++i) {
                for (int p = 0; p < view.pieceCount(i); ++p) {
                    QCOMPARE(view.pieceWidget(i, p), earlier[i].value(p));
                }
                QCOMPARE(view.pieceText(i, 0), earlierText[i]);
            }
            // Rebuilt: at most the two blocks that were last, and the blocks this delta started.
            QVERIFY(view.buildCount() - builds <= 2 + std::max(0, count - blocks));
            builds = view.buildCount();
            blocks = count;
            earlier.clear();
            earlierText.clear();
            for (int i = 0; i < count; ++i) {
                QList<QWidget*> widgets;
                for (int p = 0; p < view.pieceCount(i); ++p) {
                    widgets << view.pieceWidget(i, p);
                }
                earlier << widgets;
                earlierText << view.pieceText(i, 0);
            }
        }
        // The result equals a render of the whole text at once.
        MarkdownView whole(m_media);
        whole.setMarkdown(answer);
        QCOMPARE(view.blockCount(), whole.blockCount());
        QCOMPARE(view.textRunCount(), whole.textRunCount());
        for (int i = 0; i < whole.blockCount(); ++i) {
            QCOMPARE(view.pieceCount(i), whole.pieceCount(i));
            for (int p = 0; p < whole.pieceCount(i); ++p) {
                QCOMPARE(view.pieceKind(i, p), whole.pieceKind(i, p));
                QCOMPARE(view.pieceText(i, p), whole.pieceText(i, p));
            }
        }
        const auto runs = view.itemWidgets();
        const auto wholeRuns = whole.itemWidgets();
        // Run by run, the streamed documents must read exactly like those of the one-shot render.
        for (int i = 0; i < runs.size(); ++i) {
            if (auto* text = qobject_cast<MarkdownTextView*>(runs[i])) {
                QCOMPARE(text->document()->toPlainText(),
                         qobject_cast<MarkdownTextView*>(wholeRuns[i])->document()->toPlainText());
            }
        }
    }

    void growingCodeBlockKeepsItsWidget() {
        MarkdownView view(m_media);
        view.setMarkdown(QStringLiteral("```py\nx = 1\n"));
        // An unclosed fence already builds a code block running to the end of the text.
        auto* code = qobject_cast<MarkdownCodeBlock*>(view.pieceWidget(0, 0));
        QVERIFY(code);
        view.setMarkdown(QStringLiteral("```py\nx = 1\ny = 2\n```"));
        QCOMPARE(view.pieceWidget(0, 0), code);
        // After the closing fence the same widget holds the code, without the fence lines or a
        // final newline.
        QCOMPARE(code->codeBlock()->text(), QStringLiteral("x = 1\ny = 2"));
    }

    void footnotesParseTheWholeText() {
        MarkdownView view(m_media);
        const QString text = QStringLiteral("Claim[^n] and[^z].\n\nMore.\n\n[^z]: Zed.\n\n[^n]: The source.");
        // The text arrives in steps of five characters, so references are shown before their
        // definitions exist and definitions arrive half written.
        for (qsizetype end = 5; end <= text.size(); end += 5) {
            view.setMarkdown(text.left(end));
        }
        view.setMarkdown(text);
        QCOMPARE(view.blockCount(), 4);
        // Footnotes are numbered in the order they are referenced, not defined: [^n] comes first,
        // so its definition is shown first as "1." even though it is written last.
        QCOMPARE(view.pieceText(0, 0), QStringLiteral("Claim1 and2."));
        QCOMPARE(view.pieceText(2, 0), QStringLiteral("1. The source."));
        QCOMPARE(view.pieceText(3, 0), QStringLiteral("2. Zed."));
    }

    void tooLargeIsPlainText() {
        MarkdownView view(m_media);
        QString big = QStringLiteral("**b** ");
        // Grows until the text exceeds kMaxBytes, so the parser refuses it and "**b**" stays
        // literal.
        while (big.size() <= MarkdownParser::kMaxBytes) {
            big += QStringLiteral("a few words on a line\n");
        }
        view.setMarkdown(big);
        // Building takes more than one turn of the event loop, so this waits until settling is
        // over.
        QTRY_VERIFY(!view.isSettling());
        QVERIFY(view.pieceText(0, 0).startsWith(QStringLiteral("**b** a few")));
        // In stretches, each a document of its own, that together hold the text as it is.
        QStringList shown;
        for (const MarkdownTextView* text : view.textViews()) {
            shown << text->document()->toPlainText();
        }
        QCOMPARE(shown.size(), view.blockCount());
        // The stretches joined with line breaks must give the text minus its last character, the
        // final newline.
        QCOMPARE(shown.join(QLatin1Char('\n')), big.chopped(1));
    }

    // Megabytes of plain text (too long to be parsed) are built out of sight a stretch per turn
    // and laid out on other threads meanwhile, the height asked for meanwhile included: laid out
    // in one go, a megabyte held the window up for a third of a second, and a stretch per turn
    // on the GUI thread still took longer than a frame each.
    void tooLargeIsLaidOutOffTheGuiThread() {
        QString big;
        // ASCII lines, so the QString size here equals the byte count; the text ends just past
        // twice kMaxBytes.
        for (int line = 0; big.size() <= 2 * MarkdownParser::kMaxBytes; ++line) {
            big += QStringLiteral("Line %1 of a long log that is shown as it is\n").arg(line);
        }
        constexpr int kWidth = 500;
        MarkdownView view(m_media);
        view.resize(kWidth, 400);
        auto* threads = new LayoutThreads(&view);
        view.setMarkdown(big);
        QVERIFY(view.isSettling());
        // Right after the call nothing is laid out yet, so the height asked for is 0 rather than a
        // blocking layout.
        QCOMPARE(view.heightForWidth(kWidth), 0);
        int turns = 0;
        while (view.isSettling()) {
            // Each wait lasts at most 50 ms and counts as one turn; more than one turn shows the
            // work was spread out.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            ++turns;
        }
        QVERIFY(turns > 1);
        // No layout update may have come from the GUI thread, and at least one per run from other
        // threads.
        QCOMPARE(threads->onGui(), 0);
        QVERIFY(threads->aside() >= view.textRunCount());
        qsizetype laidOut = 0;
        for (const MarkdownTextView* text : view.textViews()) {
            // A view counts only if its document's width is the one it computes for kWidth; the
            // character counts of those documents must add up to the text's length.
            if (text->document()->textWidth() == text->textWidthFor(kWidth)) {
                laidOut += text->document()->characterCount();
            }
        }
        QCOMPARE(laidOut, qsizetype(big.size()));
        QVERIFY(view.heightForWidth(kWidth) > 0);
    }

    void slowParseFallsBackToPlainText() {
        QSemaphore release;
        // The hook holds the worker until the semaphore is released, and the 20 ms budget runs out
        // first, so the view shows the source as plain text.
        MarkdownParser::setWorkerHookForTesting([&release] { release.acquire(); });
        const int budget = MarkdownParser::budgetMs();
        MarkdownParser::setBudgetMs(20);
        MarkdownView view(m_media);
        view.setMarkdown(QStringLiteral("# Slow\n\n**bold**"));
        // Hook and budget are restored before any comparison, so a failing QCOMPARE, which returns
        // early, cannot leave them set for later cases.
        release.release();
        MarkdownParser::setWorkerHookForTesting({});
        MarkdownParser::setBudgetMs(budget);
        QCOMPARE(view.blockCount(), 1);
        QCOMPARE(view.pieceText(0, 0), QStringLiteral("# Slow\n\n**bold**"));
        // The next change parses again, once the parse given up on is over: until then it holds
        // the parser, and later cases would see plain text too.
        QTRY_COMPARE(MarkdownParser::abandonedStillRunning(), 0);
        view.setMarkdown(QStringLiteral("# Slow\n\n**bold** done"));
        // Two blocks, the heading and the paragraph, show that Markdown is parsed again.
        QCOMPARE(view.blockCount(), 2);
    }

    void linksOpenOnlyWebAndMail_data() {
        // Only http, https and mailto are openable; local files, scripts, the app's own scheme and
        // media references are refused.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("mailto") << "mailto:a@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("app scheme") << "quelm://chat/1" << false;
        QTest::newRow("media") << "media:a.png" << false;
    }
    void linksOpenOnlyWebAndMail() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(MarkdownTextView::isOpenableLink(QUrl(url)), opens);
    }

    void clickingALinkOpensTheBrowser() {
        TestBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        MarkdownView view(m_media);
        view.setMarkdown(QStringLiteral("[go](https://example.com/x)"));
        view.resize(300, 100);
        view.show();
        auto* text = qobject_cast<MarkdownTextView*>(view.pieceWidget(0, 0));
        QVERIFY(text);
        // Counts linkOpened signals; exactly one click must emit exactly one.
        QSignalSpy opened(text, &MarkdownTextView::linkOpened);
        const QRect r = text->cursorRect(0);
        // Four pixels to the right of the first cursor rectangle's centre lands on the first glyph
        // of "go".
        QTest::mouseClick(text, Qt::LeftButton, {}, r.center() + QPoint(4, 0));
        // Unset before the comparisons, so a failure cannot leave the handler registered.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/x"))});
    }

    // A drag selects across the blocks of a run (a drag that starts on a link opens nothing),
    // and the copy keeps list markers, table cells and the order of the text.
    void selectionAndCopyAcrossBlocks() {
        TestBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        MarkdownView view(m_media);
        view.setMarkdown(QStringLiteral("# Title\n\nFirst with a [link](https://example.com/x) in it.\n\n"
                                        "- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n> quoted"));
        view.resize(400, view.heightForWidth(400));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.textRunCount(), 1);
        auto* text = qobject_cast<MarkdownTextView*>(view.pieceWidget(0, 0));
        QVERIFY(text);
        const int link = text->document()->find(QStringLiteral("link")).selectionStart();
        // The last cursor position of the document, at the end of the quote.
        const int end = text->document()->characterCount() - 1;
        // The drag starts one character into the link, on the link itself.
        QTest::mousePress(text, Qt::LeftButton, {}, text->cursorRect(link + 1).center());
        QTest::mouseMove(text, text->cursorRect(end).center());
        QTest::mouseRelease(text, Qt::LeftButton, {}, text->cursorRect(end).center());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(text->hasSelection());

        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        // The press was at link + 1, so the copy begins with "ink", not "link".
        QVERIFY2(copied.startsWith(QStringLiteral("ink in it.")), qPrintable(copied));
        // Each search starts where the previous part was found, so the parts must appear in this
        // order.
        qsizetype at = 0;
        for (const char* part : {"• one", "• two", "a", "b", "1", "2", "quoted"}) {
            at = copied.indexOf(QString::fromUtf8(part), at);
            QVERIFY2(at >= 0, qPrintable(QString::fromUtf8(part) + QStringLiteral(" in ") + copied));
        }
        // The heading lies before where the drag started and must not be copied.
        QVERIFY(!copied.contains(QStringLiteral("Title")));

        // Select all takes the whole run.
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Title\nFirst with a link")));
    }
};

QTEST_MAIN(TestMarkdownView)
#include "tst_markdownview.moc"
