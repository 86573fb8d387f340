#include "markdown/MarkdownView.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownSelectionSpan.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/ToolCodeBlock.h"
#include "media/MediaImageView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QThreadPool>
#include <QSemaphore>

#include <cmark-gfm.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace quelm {

namespace {

QString normalizedNewlines(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Footnotes and link reference definitions tie blocks together across the text, so a text
// using them is always parsed as a whole. Whether the text from `from` on (what is new in it)
// brings one in. A definition may stand inside a quote or a list item and its label may run
// over lines; erring towards "yes" only costs a whole parse.
bool linksAcrossBlocks(const QString& text, qsizetype from) {
    static const QRegularExpression definition(
        QStringLiteral("(?m)^[ \\t]*(?:(?:>|[-+*]|\\d{1,9}[.)])[ \\t]*)*\\[[^\\]]{1,999}\\]:"));
    // The bracket may be the last character that was already there.
    const qsizetype edge = std::max<qsizetype>(0, from - 1);
    if (text.indexOf(QLatin1String("[^"), edge) >= 0) {
        return true;
    }
    if (text.indexOf(QLatin1String("]:"), edge) < 0) {
        return false;
    }
    // A label ending in the new text began at most 999 characters before it, on some line.
    const qsizetype lineFrom = from > 1024 ? text.lastIndexOf(QLatin1Char('\n'), from - 1024) + 1 : 0;
    return definition.match(text, lineFrom).hasMatch();
}

// What a block was parsed into, as a hash: the kinds of its nodes with their text, code,
// destinations and titles, heading levels, list looseness and footnote reference numbers. Blocks
// are kept when their source did not change, but that alone can miss a difference: the parser
// misreports some lines (an HTML block's closing line is left out of it), and in a text whose
// blocks refer to each other a block's links and footnotes change with definitions elsewhere
// (one arrived, or its destination was still streaming in).
size_t parsedShape(cmark_node* node) {
    size_t h = 0;
    auto add = [&h](const char* text) { h = qHash(QByteArrayView(text ? text : ""), h); };
    cmark_iter* iter = cmark_iter_new(node);
    for (cmark_event_type ev = cmark_iter_next(iter); ev != CMARK_EVENT_DONE; ev = cmark_iter_next(iter)) {
        if (ev != CMARK_EVENT_ENTER) {
            continue;
        }
        cmark_node* n = cmark_iter_get_node(iter);
        const auto type = cmark_node_get_type(n);
        h = qHash(int(type), h);
        switch (type) {
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE:
            add(cmark_node_get_url(n));
            add(cmark_node_get_title(n));
            break;
        case CMARK_NODE_HEADING:
            h = qHash(cmark_node_get_heading_level(n), h);
            break;
        case CMARK_NODE_LIST:
            h = qHash(cmark_node_get_list_tight(n), h);
            break;
        case CMARK_NODE_CODE_BLOCK:
            add(cmark_node_get_fence_info(n));
            add(cmark_node_get_literal(n));
            break;
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE:
        case CMARK_NODE_FOOTNOTE_REFERENCE:
            add(cmark_node_get_literal(n));
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return h;
}

// Lines of a top-level block, 1-based and inclusive, as far as the parser tells them.
struct LineSpan {
    int start = 0;
    int end = 0;
    bool continuesParagraph = false;
};

// The lines each top-level node was parsed from. cmark-gfm misreports some. Its tables: when a
// delimiter row takes the last line of a paragraph as the table's header, the lines left over
// become a new paragraph without any position, and the table (its header row too) keeps the
// paragraph's first line. The header is the line right above the delimiter row, and every row
// after it is one line, so the table's own first line follows from its last. A growing text is
// parsed again from a block's first line, so these must be right.
std::vector<LineSpan> topLevelLines(cmark_node* document) {
    std::vector<LineSpan> spans;
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
        LineSpan span{cmark_node_get_start_line(n), cmark_node_get_end_line(n)};
        if (cmark_node_get_type(n) == CMARK_NODE_HTML_BLOCK && span.start > 0) {
            // Closed by its end condition, it is reported to end on the line before that one;
            // its text holds every line.
            const QByteArrayView literal(cmark_node_get_literal(n));
            const int lines = int(literal.count('\n')) + (literal.endsWith('\n') ? 0 : 1);
            span.end = std::max(span.end, span.start + lines - 1);
        }
        spans.push_back(span);
    }
    size_t i = 0;
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n), ++i) {
        if (std::strcmp(cmark_node_get_type_string(n), "table") != 0) {
            continue;
        }
        int rows = 0;
        for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
            ++rows;
        }
        const int header = spans[i].end - rows;
        if (rows > 0 && header > spans[i].start) {
            if (i > 0 && spans[i - 1].start <= 0) {
                spans[i - 1] = {spans[i].start, header - 1};
                spans[i].continuesParagraph = true;
            }
            spans[i].start = header;
        }
    }
    // Anything else without a position: from the end of the block before.
    int previousEnd = 0;
    for (LineSpan& span : spans) {
        if (span.start <= 0) {
            span.start = previousEnd + 1;
        }
        span.end = std::max(span.start, span.end);
        previousEnd = std::max(previousEnd, span.end);
    }
    return spans;
}

// Whether a block shows (part of) the item. Blocks use items in order, so the search stops at
// the first block that ends before it.
template <typename Blocks> bool isReferenced(const Blocks& blocks, int item) {
    for (qsizetype b = blocks.size() - 1; b >= 0; --b) {
        const auto& pieces = blocks[b].pieces;
        if (pieces.empty()) {
            continue;
        }
        for (const auto& ref : pieces) {
            if (ref.item == item) {
                return true;
            }
        }
        if (pieces.back().item < item) {
            return false;
        }
    }
    return false;
}

// Below this much text, laying the runs out one after the other is as fast.
constexpr qsizetype kParallelLayoutCharacters = 16 * 1024;

// Its threads stay: each keeps the font engines it loaded, which a new thread would load again.
QThreadPool& layoutPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

QString kindOf(cmark_node* node) {
    QString kind = QString::number(cmark_node_get_type(node));
    if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) {
        kind += QLatin1Char(':') + QString::fromUtf8(cmark_node_get_fence_info(node));
    }
    return kind;
}

} // namespace

MarkdownView::MarkdownView(MediaLoader& media, QWidget* parent)
    : QWidget(parent)
    , m_media(media)
    , m_selection(new MarkdownSelectionSpan(this, [this] { return textViews(); })) {
    setObjectName(QStringLiteral("markdownView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Of itself it draws only quote bars, repainted wherever their items move: growing as an
    // answer streams in, it need not draw the rest again.
    setAttribute(Qt::WA_StaticContents);
}

MarkdownView::~MarkdownView() = default;

void MarkdownView::setMarkdown(const QString& raw) {
    const QString text = normalizedNewlines(raw);
    if (text == m_text && !m_blocks.isEmpty()) {
        return;
    }
    const bool grows = !m_blocks.isEmpty() && text.startsWith(m_text);
    if (!m_wholeText || !grows) {
        // Only the new end can introduce a cross-reference when the text grows.
        m_wholeText = linksAcrossBlocks(text, grows ? m_text.size() : 0);
    }
    const bool incremental = grows && !m_wholeText;
    // The last block grows; the one before it may still change too: a table whose next
    // row is only "|" so far looks finished until the row is complete.
    qsizetype keep = incremental ? std::max<qsizetype>(0, m_blocks.size() - 2) : 0;
    while (keep > 0 && m_blocks[keep].continuesParagraph) {
        --keep;
    }
    const qsizetype parseFrom = incremental ? m_blocks[keep].offset : 0;
    const int lineBase = incremental ? m_blocks[keep].startLine - 1 : 0;
    m_text = text;

    const QString part = text.mid(parseFrom);
    const MarkdownTree tree = MarkdownParser::parse(part.toUtf8());

    struct Fresh {
        Block block;
        cmark_node* node = nullptr;
    };
    std::vector<Fresh> fresh;
    if (!tree) {
        // Refused or too slow to parse: the text as it is, still readable and selectable.
        Fresh f;
        f.block.kind = QStringLiteral("plain");
        f.block.source = part;
        f.block.offset = parseFrom;
        f.block.startLine = lineBase + 1;
        fresh.push_back(f);
    } else {
        std::vector<qsizetype> lineStarts{0};
        for (qsizetype i = part.indexOf(QLatin1Char('\n')); i >= 0;
             i = part.indexOf(QLatin1Char('\n'), i + 1)) {
            lineStarts.push_back(i + 1);
        }
        auto lineOffset = [&](int line) {
            return line >= 1 && size_t(line) <= lineStarts.size() ? lineStarts[size_t(line - 1)]
                                                                  : part.size();
        };
        const std::vector<LineSpan> spans = topLevelLines(tree.get());
        size_t index = 0;
        for (cmark_node* n = cmark_node_first_child(tree.get()); n; n = cmark_node_next(n), ++index) {
            Fresh f;
            f.node = n;
            const int start = spans[index].start;
            const int end = spans[index].end;
            const qsizetype from = lineOffset(start);
            const qsizetype to = lineOffset(end + 1);
            f.block.kind = kindOf(n);
            f.block.source = part.mid(from, std::max<qsizetype>(0, to - from));
            f.block.offset = parseFrom + from;
            f.block.startLine = lineBase + start;
            f.block.continuesParagraph = spans[index].continuesParagraph;
            fresh.push_back(f);
        }
    }

    int footnotes = 0;
    std::vector<int> footnoteNumbers(fresh.size(), 0);
    for (size_t i = 0; i < fresh.size(); ++i) {
        Fresh& f = fresh[i];
        if (f.node) {
            f.block.kind += QLatin1Char('#') + QString::number(parsedShape(f.node), 16);
        }
        if (f.node && cmark_node_get_type(f.node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
            footnoteNumbers[i] = ++footnotes;
            f.block.kind += QStringLiteral("#%1").arg(footnotes);
        }
    }
    // Blocks that did not change keep everything; the first one that did is where the rebuild
    // starts.
    const qsizetype total = keep + qsizetype(fresh.size());
    qsizetype first = keep;
    for (; first < total && first < m_blocks.size(); ++first) {
        Block& old = m_blocks[first];
        const Block& now = fresh[size_t(first - keep)].block;
        if (old.kind != now.kind || old.source != now.source) {
            break;
        }
        old.offset = now.offset;
        old.startLine = now.startLine;
        old.continuesParagraph = now.continuesParagraph;
    }
    if (first == total && m_blocks.size() == total) {
        return;
    }

    // The document whose tail is replaced changes in one edit: it lays out only that range,
    // once.
    QTextCursor edit;
    if (first < m_blocks.size() && m_blocks[first].startsInText) {
        edit = QTextCursor(textView(m_blocks[first].firstItem)->document());
        edit.beginEditBlock();
    }
    truncate(first);
    if (edit.isNull() && runDocument()) {
        edit = QTextCursor(runDocument());
        edit.beginEditBlock();
    }
    MarkdownBlockBuilder builder;
    for (qsizetype i = first; i < total; ++i) {
        Fresh& f = fresh[size_t(i - keep)];
        QTextDocument* run = runDocument();
        if (run) {
            QTextCursor end(run);
            end.movePosition(QTextCursor::End);
            f.block.lastBlockFormat = end.blockFormat();
            f.block.lastCharFormat = end.blockCharFormat();
        }
        std::vector<MarkdownPiece> pieces;
        if (f.node) {
            builder.setFootnoteNumber(footnoteNumbers[size_t(i - keep)]);
            pieces = builder.build(f.node, run);
        } else {
            pieces = builder.buildPlain(f.block.source, run);
        }
        append(f.block, std::move(pieces), run);
        m_blocks.append(f.block);
        ++m_buildCount;
    }
    if (!edit.isNull()) {
        edit.endEditBlock();
    }
    // A run emptied for the rebuild that nothing went into. Whether it is empty is not the test:
    // a run holding only a rule has no characters but is still shown.
    if (!m_items.empty() && runDocument() && !isReferenced(m_blocks, int(m_items.size()) - 1)) {
        removeItem(int(m_items.size()) - 1);
    }
    for (auto* spares : {&m_spareText, &m_spareCode, &m_spareImages}) {
        qDeleteAll(*spares);
        spares->clear();
    }
    // Only the runs that changed are measured and drawn again, from where they changed.
    for (const Item& item : m_items) {
        if (item.kind == MarkdownPiece::Kind::Text) {
            if (auto it = m_changedRuns.constFind(item.widget); it != m_changedRuns.constEnd()) {
                static_cast<MarkdownTextView*>(item.widget)->contentChanged(*it);
            }
        }
    }
    m_changedRuns.clear();
    contentChanged();
}

// ---- items --------------------------------------------------------------------------------

MarkdownTextView* MarkdownView::textView(int item) const {
    return static_cast<MarkdownTextView*>(m_items[size_t(item)].widget);
}

QTextDocument* MarkdownView::runDocument() const {
    if (m_items.empty() || m_items.back().kind != MarkdownPiece::Kind::Text) {
        return nullptr;
    }
    return textView(int(m_items.size()) - 1)->document();
}

void MarkdownView::removeItem(int index) {
    Item& item = m_items[size_t(index)];
    switch (item.kind) {
    case MarkdownPiece::Kind::Text:
        // Deleted once the rebuild is over: its document may still be in the edit.
        m_spareText.push_back(item.widget);
        break;
    case MarkdownPiece::Kind::Code:
        m_spareCode.push_back(item.widget);
        break;
    case MarkdownPiece::Kind::Image:
        m_spareImages.push_back(item.widget);
        break;
    }
    m_items.erase(m_items.begin() + index);
}

void MarkdownView::markChanged(QWidget* run, int from) {
    auto it = m_changedRuns.find(run);
    if (it == m_changedRuns.end()) {
        m_changedRuns.insert(run, from);
    } else {
        *it = std::min(*it, from);
    }
}

void MarkdownView::truncate(qsizetype from) {
    if (from >= m_blocks.size()) {
        return;
    }
    const Block& block = m_blocks[from];
    int keepItems = block.firstItem;
    if (block.startsInText) {
        // The run keeps the text of the blocks before; the block's own range goes.
        QTextDocument* doc = textView(block.firstItem)->document();
        QTextCursor cursor(doc);
        cursor.setPosition(block.textFrom);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        cursor.setBlockFormat(block.lastBlockFormat);
        cursor.setBlockCharFormat(block.lastCharFormat);
        keepItems = block.firstItem + 1;
        markChanged(textView(block.firstItem), block.textFrom);
    }
    // Spare widgets are not hidden: the rebuild usually takes them back (a growing code block,
    // an image whose load must not restart).
    while (int(m_items.size()) > keepItems) {
        removeItem(int(m_items.size()) - 1);
    }
    m_blocks.resize(from);
}

QWidget* MarkdownView::codeWidget(const MarkdownPiece& piece) {
    MarkdownCodeBlock* code = nullptr;
    if (!m_spareCode.empty()) {
        code = static_cast<MarkdownCodeBlock*>(m_spareCode.front());
        m_spareCode.erase(m_spareCode.begin());
    } else {
        code = new MarkdownCodeBlock(this);
        m_selection->watch(code->codeBlock()->textView());
    }
    code->setCode(piece.code, piece.language);
    return code;
}

QWidget* MarkdownView::imageWidget(const MarkdownPiece& piece) {
    const QUrl source(piece.imageSource);
    MediaImageView* image = nullptr;
    // The same picture keeps its widget, so it is not fetched again.
    auto same = std::find_if(m_spareImages.begin(), m_spareImages.end(),
                             [&](QWidget* w) { return static_cast<MediaImageView*>(w)->rawURL() == source; });
    if (same == m_spareImages.end() && !m_spareImages.empty()) {
        same = m_spareImages.begin();
    }
    if (same != m_spareImages.end()) {
        image = static_cast<MediaImageView*>(*same);
        m_spareImages.erase(same);
        image->setRawURL(source);
    } else {
        image = new MediaImageView(m_media, source, this);
    }
    image->setAccessibleDescription(piece.imageAlt);
    return image;
}

void MarkdownView::append(Block& block, std::vector<MarkdownPiece> pieces, QTextDocument* run) {
    const bool intoRun = run && !pieces.empty() && pieces.front().kind == MarkdownPiece::Kind::Text &&
                         pieces.front().document == run;
    if (run && !intoRun && !pieces.empty() && !isReferenced(m_blocks, int(m_items.size()) - 1)) {
        // A run emptied for the rebuild whose block now starts with something else.
        removeItem(int(m_items.size()) - 1);
        run = nullptr;
    }
    block.pieces.clear();
    block.startsInText = false;
    block.firstItem = int(m_items.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        MarkdownPiece& piece = pieces[i];
        PieceRef ref;
        ref.kind = piece.kind;
        switch (piece.kind) {
        case MarkdownPiece::Kind::Text: {
            if (piece.document == run && run) {
                ref.item = int(m_items.size()) - 1;
                markChanged(m_items.back().widget, piece.from);
            } else {
                auto* view = new MarkdownTextView(this);
                // Its text hangs from the top: growing, it draws only what is new (it repaints
                // what its own changes touch, and all of itself at a new width).
                view->setAttribute(Qt::WA_StaticContents);
                m_selection->watch(view);
                view->setDocument(std::move(piece.ownDocument));
                Item item;
                item.widget = view;
                m_items.push_back(item);
                ref.item = int(m_items.size()) - 1;
            }
            ref.from = piece.from;
            ref.to = piece.to;
            if (i == 0) {
                block.startsInText = true;
                block.firstItem = ref.item;
                block.textFrom = piece.from;
                if (piece.document != run) {
                    // A document of its own: emptying it restores a new document's formats.
                    block.lastBlockFormat = QTextBlockFormat();
                    block.lastCharFormat = QTextCharFormat();
                }
            }
            break;
        }
        case MarkdownPiece::Kind::Code:
        case MarkdownPiece::Kind::Image: {
            Item item;
            item.kind = piece.kind;
            item.widget = piece.kind == MarkdownPiece::Kind::Code ? codeWidget(piece) : imageWidget(piece);
            item.indent = piece.indent;
            item.quoteBars = piece.quoteBars;
            m_items.push_back(item);
            ref.item = int(m_items.size()) - 1;
            break;
        }
        }
        block.pieces.push_back(ref);
    }
}

// ---- queries ------------------------------------------------------------------------------

int MarkdownView::pieceCount(int block) const {
    return block >= 0 && block < m_blocks.size() ? int(m_blocks[block].pieces.size()) : 0;
}

MarkdownPiece::Kind MarkdownView::pieceKind(int block, int piece) const {
    return m_blocks[block].pieces[size_t(piece)].kind;
}

QWidget* MarkdownView::pieceWidget(int block, int piece) const {
    if (piece < 0 || piece >= pieceCount(block)) {
        return nullptr;
    }
    return m_items[size_t(m_blocks[block].pieces[size_t(piece)].item)].widget;
}

QString MarkdownView::pieceText(int block, int piece) const {
    if (piece < 0 || piece >= pieceCount(block)) {
        return {};
    }
    const PieceRef& ref = m_blocks[block].pieces[size_t(piece)];
    if (ref.kind != MarkdownPiece::Kind::Text) {
        return {};
    }
    QTextCursor cursor(textView(ref.item)->document());
    cursor.setPosition(ref.from);
    cursor.setPosition(ref.to, QTextCursor::KeepAnchor);
    QString text = cursor.selection().toPlainText();
    while (text.startsWith(QLatin1Char('\n'))) {
        text.remove(0, 1);
    }
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

QList<QWidget*> MarkdownView::itemWidgets() const {
    QList<QWidget*> out;
    for (const Item& item : m_items) {
        out.append(item.widget);
    }
    return out;
}

int MarkdownView::textRunCount() const {
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const Item& item) { return item.kind == MarkdownPiece::Kind::Text; }));
}

QList<MarkdownTextView*> MarkdownView::textViews() const {
    QList<MarkdownTextView*> views;
    for (const Item& item : m_items) {
        if (item.kind == MarkdownPiece::Kind::Text) {
            views << static_cast<MarkdownTextView*>(item.widget);
        } else if (item.kind == MarkdownPiece::Kind::Code) {
            views << static_cast<MarkdownCodeBlock*>(item.widget)->codeBlock()->textView();
        }
    }
    return views;
}

// ---- geometry -----------------------------------------------------------------------------

int MarkdownView::itemHeight(const Item& item, int width) const {
    return std::max(0, item.widget->heightForWidth(std::max(1, width - item.indent)));
}

void MarkdownView::layOutRuns(int width) const {
    // Runs are separate documents: when many must be laid out at a new width (a long answer
    // shown or resized), they are laid out side by side. The GUI thread takes part and waits;
    // no document is touched by two threads, and nothing else touches them meanwhile.
    std::vector<std::pair<QTextDocument*, qreal>> pending;
    qsizetype characters = 0;
    for (const Item& item : m_items) {
        if (item.kind != MarkdownPiece::Kind::Text) {
            continue;
        }
        auto* view = static_cast<MarkdownTextView*>(item.widget);
        const int w = std::max(1, width - item.indent);
        QTextDocument* doc = view->document();
        if (!doc || view->knowsHeightFor(w) || doc->textWidth() == view->textWidthFor(w)) {
            continue;
        }
        pending.emplace_back(doc, view->textWidthFor(w));
        characters += doc->characterCount();
    }
    if (pending.size() < 2 || characters < kParallelLayoutCharacters) {
        return;
    }
    // Largest first, each thread taking the next run when done with one: no thread is left
    // with a long tail while the others wait.
    std::sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
        return a.first->characterCount() > b.first->characterCount();
    });
    struct Shared {
        std::atomic<size_t> next{0};
        QSemaphore done;
    };
    auto shared = std::make_shared<Shared>();
    const auto work = [shared, &pending] {
        for (size_t i = shared->next++; i < pending.size(); i = shared->next++) {
            pending[i].first->setTextWidth(pending[i].second);
            pending[i].first->size();
        }
    };
    const int helpers = std::min<int>(layoutPool().maxThreadCount(), int(pending.size()) - 1);
    for (int i = 0; i < helpers; ++i) {
        layoutPool().start([work, shared] {
            work();
            shared->done.release();
        });
    }
    work();
    shared->done.acquire(helpers);
}

int MarkdownView::heightForWidth(int width) const {
    layOutRuns(width);
    // Summed afresh: an item's height can change before its layout request reaches us (an
    // image that arrived). The text views keep theirs per width, so this stays cheap.
    const int spacing = chatMarkdownTheme().blockSpacing;
    int height = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        height += (i > 0 ? spacing : 0) + itemHeight(m_items[i], width);
    }
    return height;
}

QSize MarkdownView::sizeHint() const {
    // Layouts take the height from heightForWidth; measuring here at a width the column may
    // never get would lay all of its text out for nothing.
    if (!testAttribute(Qt::WA_Resized)) {
        return {400, 0};
    }
    return {width(), heightForWidth(width())};
}

QSize MarkdownView::minimumSizeHint() const {
    return {40, 0};
}

void MarkdownView::contentChanged() {
    layoutItems();
    updateGeometry();
}

void MarkdownView::layoutItems() {
    // Never laid out yet: the items are placed when the column gets its width.
    if (!testAttribute(Qt::WA_Resized)) {
        return;
    }
    const int spacing = chatMarkdownTheme().blockSpacing;
    const int w = width();
    int y = 0;
    for (const Item& item : m_items) {
        const int height = itemHeight(item, w);
        const QRect geometry(item.indent, y, std::max(1, w - item.indent), height);
        if (item.widget->geometry() != geometry) {
            if (!item.quoteBars.isEmpty()) {
                // Its quote bars are ours to draw, left of it.
                const QRect before = item.widget->geometry();
                const int top = std::min(before.top(), geometry.top());
                const int bottom = std::max(before.bottom(), geometry.bottom());
                update(QRect(0, top, item.indent, bottom - top + 1));
            }
            item.widget->setGeometry(geometry);
        }
        // Shown once placed: shown before, Qt would size it to its size hint, laying the text
        // out at a width it never gets, and every later change would be laid out again.
        if (item.widget->isHidden()) {
            item.widget->show();
        }
        y += height + spacing;
    }
}

bool MarkdownView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // An item's height changed (an image arrived, a code block grew). Items that move are
        // drawn again by Qt; nothing else needs to be.
        layoutItems();
        updateGeometry();
        return true;
    }
    return QWidget::event(event);
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems();
}

void MarkdownView::paintEvent(QPaintEvent*) {
    // The bars of the quotes around code blocks and images; text draws its own.
    const ChatMarkdownTheme& theme = chatMarkdownTheme();
    QPainter painter;
    for (const Item& item : m_items) {
        if (item.quoteBars.isEmpty()) {
            continue;
        }
        if (!painter.isActive()) {
            painter.begin(this);
        }
        const QRect r = item.widget->geometry();
        for (int x : item.quoteBars) {
            painter.fillRect(QRectF(x, r.top(), theme.quoteBarWidth, r.height()), theme.quoteBar);
        }
    }
}

} // namespace quelm
