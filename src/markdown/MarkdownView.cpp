#include "markdown/MarkdownView.h"

#include "markdown/BackgroundRunLayout.h"
#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownSelectionSpan.h"
#include "markdown/MarkdownTextView.h"
#include "markdown/ParallelTextLayout.h"
#include "markdown/ToolCodeBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace quelm {

namespace {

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

// How much text one turn of the event loop adds to what is shown: about 10 ms of parsing,
// building and laying out on this kind of machine.
constexpr qsizetype kSliceCharacters = 32 * 1024;
// A long answer built out of sight goes in smaller slices, and is laid out a share at a time on
// other threads, while built and once all in: nothing is shown until all of it is in, so what
// counts is only that no turn keeps the window from repainting for long. Laid out on the GUI
// thread, a single run of plain text held it up for longer than a frame. A slice of mostly
// one-byte characters, with the last blocks parsed again along with it, stays within what the
// parser takes on this thread: a longer text is parsed on a worker that this thread waits for,
// and on a busy machine that hand-off, made at every slice, took longer than the parse itself.
constexpr qsizetype kSettlingSliceCharacters = MarkdownParser::kInlineBytes * 3 / 4;
constexpr qsizetype kSettlingLayoutCharacters = 64 * 1024;

// Whether the parser takes the text as Markdown at all: what it refuses is shown as plain text.
bool parsedWhole(const QString& text) {
    // A UTF-16 unit is one to three bytes of UTF-8: only the texts in between are converted.
    constexpr qsizetype limit = MarkdownParser::kMaxBytes;
    return text.size() <= limit && (text.size() * 3 <= limit || text.toUtf8().size() <= limit);
}

// Below this much text, laying the runs out one after the other is as fast.
constexpr qsizetype kParallelLayoutCharacters = 16 * 1024;

} // namespace

MarkdownView::MarkdownView(MediaLoader& media, QWidget* parent)
    : QWidget(parent)
    , m_selection(new MarkdownSelectionSpan(this, [this] { return textViews(); }))
    , m_itemWidgets(media, m_selection, this)
    , m_aside(new BackgroundRunLayout(this)) {
    setObjectName(QStringLiteral("markdownView"));
    connect(m_aside, &BackgroundRunLayout::finished, this, &MarkdownView::postSettleStep);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Of itself it draws only quote bars, repainted wherever their items move: growing as an
    // answer streams in, it need not draw the rest again.
    setAttribute(Qt::WA_StaticContents);
}

MarkdownView::~MarkdownView() {
    // The documents being laid out aside go with the items.
    m_aside->finish();
}

void MarkdownView::setMarkdown(const QString& text, bool streaming) {
    if (m_settling && !streaming && m_ahead.isEmpty() && text == markdown()) {
        // All of it is in and being laid out: the same text again (the row refreshed) changes
        // nothing, and must not lay the rest out at once.
        return;
    }
    m_aside->finish();
    // Never shown: another text replaces it.
    m_plainToSplit = QString();
    m_ahead.clear();
    m_aheadAt = 0;
    const QString& shown = m_parser.text();
    // A view that shows nothing yet grows too when its answer streams: by the time the answer's
    // row is built, hundreds of kilobytes may have arrived, whose parse alone would keep the
    // window from repainting (and parsed too slowly, would leave the whole answer plain text).
    // A long finished answer (a conversation opened on it) is built so too, but shown only once
    // it is all in: built at once, its parse and layout held the window up for a tenth of a
    // second per hundred kilobytes.
    const bool first = m_parser.blockCount() == 0 && shown.isEmpty();
    const bool longFirst = first && !streaming && text.size() > kSliceCharacters;
    const bool startsGrowing = first && (streaming || (longFirst && parsedWhole(text)));
    if (longFirst) {
        m_settling = true;
    }
    if (longFirst && !startsGrowing) {
        // Too long to be parsed at all: plain text, in stretches that are built and laid out
        // a few per turn, out of sight as well. Built whole at once, megabytes of it held the
        // window up for seconds.
        m_plainToSplit = text;
        postSettleStep();
        return;
    }
    if ((m_parser.blockCount() == 0 && !startsGrowing) || text.size() <= shown.size() ||
        !text.startsWith(shown)) {
        // Shown whole: what was being built out of sight is replaced, not laid out first.
        showChange(m_parser.setText(text));
        endSettling();
        return;
    }
    if (streaming) {
        // What streams in is shown as it comes.
        endSettling();
    }
    grow(QStringView(text).sliced(shown.size()));
}

void MarkdownView::grow(QStringView more, bool ahead) {
    // The new end goes onto the parser's own copy of the text, so that what was there is not
    // copied again.
    qsizetype end = more.size();
    const qsizetype slice = m_settling ? kSettlingSliceCharacters : kSliceCharacters;
    if (end > slice) {
        // A slice ending at a line end, so that no block is cut in the middle of a line.
        end = more.lastIndexOf(QLatin1Char('\n'), slice - 1) + 1;
        if (end <= 0) {
            end = slice;
            if (more.at(end - 1).isHighSurrogate()) {
                --end;
            }
        }
    }
    const QString shownNow = more.first(end).toString();
    if (ahead) {
        // A slice of what was kept.
        m_aheadAt += end;
    } else if (end < more.size()) {
        // Only the rest is kept: a share of the whole text would make an answer that streams in
        // be copied whole at its next delta.
        m_ahead = more.sliced(end).toString();
        m_aheadAt = 0;
    }
    if (m_aheadAt >= m_ahead.size()) {
        m_ahead.clear();
        m_aheadAt = 0;
    } else if (!m_nextSlicePosted) {
        m_nextSlicePosted = true;
        QTimer::singleShot(0, this, [this] {
            m_nextSlicePosted = false;
            if (m_aheadAt < m_ahead.size()) {
                grow(QStringView(m_ahead).sliced(m_aheadAt), true);
            }
        });
    }
    showChange(m_parser.appendText(shownNow));
    if (m_settling && m_ahead.isEmpty()) {
        // All of it is in: now the rest of its text is laid out, a share at a time too.
        postSettleStep();
    } else if (m_settling && !m_aside->isBusy() && !m_blocks.isEmpty()) {
        // The runs the next slices leave alone are laid out on other threads while the rest is
        // built here: laid out only once all was in, the whole text waited for both in turn.
        // A grown text is parsed again from its last blocks (one more when a table took the
        // line before it): those, and the run before them, may still be cut or written into.
        const int width = settleWidth();
        const int settled = m_blocks[std::max<qsizetype>(0, m_blocks.size() - 3)].firstItem - 1;
        if (width > 0 && settled > 0) {
            layOutAside(width, settled);
        }
    }
}

int MarkdownView::settleWidth() const {
    return testAttribute(Qt::WA_Resized) ? width() : m_settleWidth;
}

void MarkdownView::postSettleStep() {
    if (m_settleStepPosted) {
        return;
    }
    m_settleStepPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_settleStepPosted = false;
        // Runs still aside: the step is taken again once they are back.
        if (!m_settling || !m_ahead.isEmpty() || m_aside->isBusy()) {
            return;
        }
        if (!m_plainToSplit.isNull()) {
            // Split now, and its first stretch built.
            showChange(m_parser.setText(std::exchange(m_plainToSplit, QString())));
        } else if (!m_waiting.empty()) {
            // Plain text too long to be parsed: a stretch built per turn.
            buildWaiting(kSettlingSliceCharacters);
        }
        const int width = settleWidth();
        if (width > 0 && layOutAside(width)) {
            return;
        }
        if (!m_waiting.empty()) {
            postSettleStep();
            return;
        }
        endSettling();
    });
}

bool MarkdownView::layOutAside(int width, int items) {
    auto pending = runsToLayOut(width, kSettlingLayoutCharacters, items);
    if (pending.empty()) {
        return false;
    }
    m_aside->start(std::move(pending));
    return true;
}

void MarkdownView::finishLayingOutAside(int fromItem) const {
    for (size_t i = size_t(std::max(0, fromItem)); i < m_items.size(); ++i) {
        if (m_aside->holds(m_items[i].widget)) {
            m_aside->finish();
            return;
        }
    }
}

void MarkdownView::endSettling() {
    if (!m_settling) {
        return;
    }
    if (!m_plainToSplit.isNull()) {
        showChange(m_parser.setText(std::exchange(m_plainToSplit, QString())));
    }
    m_settling = false;
    if (!m_waiting.empty()) {
        buildWaiting(0);
    }
    layoutItems();
    updateGeometry();
    update();
}

void MarkdownView::showChange(std::optional<MarkdownIncrementalParser::Change> change) {
    if (!change) {
        return;
    }
    const qsizetype first = change->first;
    const qsizetype built = m_blocks.size();
    // Items before the first block built again stay where they are (but for a run it writes into).
    const int firstItem = first < built ? m_blocks[first].firstItem : int(m_items.size());

    // The document whose tail is replaced changes in one edit: it lays out only that range,
    // once.
    QTextCursor edit;
    if (first < built) {
        // A run laid out aside meanwhile may be about to be cut or removed, or, when the items
        // after it go, to be written into again.
        finishLayingOutAside(firstItem - 1);
        m_waiting.clear();
        if (m_blocks[first].startsInText) {
            edit = QTextCursor(textView(m_blocks[first].firstItem)->document());
            edit.beginEditBlock();
        }
        truncate(first);
    } else {
        // Blocks still waiting from an earlier change that this one builds again.
        m_waiting.erase(m_waiting.begin() + qsizetype(first - built), m_waiting.end());
    }
    for (MarkdownIncrementalParser::Fresh& f : change->fresh) {
        m_waiting.push_back({change->tree, std::move(f)});
    }
    buildWaiting(m_settling ? kSettlingSliceCharacters : 0, std::move(edit), firstItem);
}

void MarkdownView::buildWaiting(qsizetype budget, QTextCursor edit, int firstItem) {
    if (firstItem < 0) {
        firstItem = int(m_items.size());
    }
    if (edit.isNull() && runDocument()) {
        edit = QTextCursor(runDocument());
        edit.beginEditBlock();
    }
    MarkdownBlockBuilder builder;
    qsizetype characters = 0;
    while (!m_waiting.empty() && (budget <= 0 || characters < budget)) {
        const Waiting waiting = std::move(m_waiting.front());
        m_waiting.pop_front();
        const MarkdownIncrementalParser::Fresh& f = waiting.fresh;
        characters += f.block.source.size();
        Block block;
        QTextDocument* run = runDocument();
        if (run) {
            QTextCursor end(run);
            end.movePosition(QTextCursor::End);
            block.lastBlockFormat = end.blockFormat();
            block.lastCharFormat = end.blockCharFormat();
        }
        std::vector<MarkdownPiece> pieces;
        if (f.node) {
            builder.setFootnoteNumber(f.footnoteNumber);
            pieces = builder.build(f.node, run);
        } else {
            // A document per stretch of plain text: each is laid out on its own.
            pieces = builder.buildPlain(f.block.source);
        }
        append(block, std::move(pieces), run);
        m_blocks.append(block);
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
    m_itemWidgets.deleteSpares();
    // Only the runs that changed are measured and drawn again, from where they changed. A run
    // before the first block built again may have taken its text.
    int fromItem = std::min(firstItem, int(m_items.size()));
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (item.kind == MarkdownPiece::Kind::Text) {
            if (auto it = m_changedRuns.constFind(item.widget); it != m_changedRuns.constEnd()) {
                static_cast<MarkdownTextView*>(item.widget)->contentChanged(*it);
                fromItem = std::min(fromItem, int(i));
            }
        }
    }
    m_changedRuns.clear();
    contentChanged(fromItem);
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
    m_itemWidgets.keepSpare(item.kind, item.widget);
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
            item.widget = piece.kind == MarkdownPiece::Kind::Code ? m_itemWidgets.codeWidget(piece)
                                                                  : m_itemWidgets.imageWidget(piece);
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
    m_aside->finish();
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

std::vector<std::pair<QTextDocument*, qreal>> MarkdownView::runsToLayOut(int width, qsizetype budget,
                                                                         int items) const {
    std::vector<std::pair<QTextDocument*, qreal>> pending;
    qsizetype characters = 0;
    const size_t end = items < 0 ? m_items.size() : std::min(m_items.size(), size_t(items));
    for (size_t i = 0; i < end; ++i) {
        const Item& item = m_items[i];
        if (item.kind != MarkdownPiece::Kind::Text) {
            continue;
        }
        auto* view = static_cast<MarkdownTextView*>(item.widget);
        const int w = std::max(1, width - item.indent);
        QTextDocument* doc = view->document();
        if (!doc || view->knowsHeightFor(w) || doc->textWidth() == view->textWidthFor(w)) {
            continue;
        }
        if (budget > 0 && characters >= budget) {
            break;
        }
        pending.emplace_back(doc, view->textWidthFor(w));
        characters += doc->characterCount();
    }
    return pending;
}

void MarkdownView::layOutRuns(int width) const {
    // Runs are separate documents: when many must be laid out at a new width (a long answer
    // shown or resized), they are laid out side by side. The GUI thread takes part and waits;
    // no document is touched by two threads, and nothing else touches them meanwhile.
    auto pending = runsToLayOut(width);
    qsizetype characters = 0;
    for (const auto& run : pending) {
        characters += run.first->characterCount();
    }
    if (pending.size() < 2 || characters < kParallelLayoutCharacters) {
        return;
    }
    ParallelTextLayout::layOut(pending);
}

int MarkdownView::heightForWidth(int width) const {
    if (m_settling) {
        // Nothing of it is shown yet; its text is laid out at this width meanwhile.
        m_settleWidth = width;
        return 0;
    }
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

void MarkdownView::contentChanged(int fromItem) {
    if (m_settling) {
        // Its height shows once it is all in. Made while the row was not shown yet, the items
        // would be shown with it: they are hidden until then.
        for (size_t i = size_t(std::max(0, fromItem)); i < m_items.size(); ++i) {
            m_items[i].widget->hide();
        }
        return;
    }
    layoutItems(fromItem);
    updateGeometry();
}

void MarkdownView::layoutItems(int fromItem) {
    // Never laid out yet: the items are placed when the column gets its width. Nor while a long
    // text is built out of sight: they are placed and shown once it is all in.
    if (!testAttribute(Qt::WA_Resized) || m_settling) {
        return;
    }
    const int spacing = chatMarkdownTheme().blockSpacing;
    const int w = width();
    int y = 0;
    if (fromItem > 0 && fromItem <= int(m_items.size())) {
        // A long answer's column holds thousands of items; a change at its end places the end.
        const QRect before = m_items[size_t(fromItem - 1)].widget->geometry();
        y = before.y() + before.height() + spacing;
    } else {
        fromItem = 0;
    }
    for (size_t i = size_t(fromItem); i < m_items.size(); ++i) {
        const Item& item = m_items[i];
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
    if (m_settling) {
        return;
    }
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
