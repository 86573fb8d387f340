/*
 * Turns one top-level cmark-gfm block into pieces: rich text written by cursor into a
 * QTextDocument, with code blocks and images as pieces of their own. build and buildPlain reset
 * the state in start, walk the tree through blockNode (one writer per block kind), and close the
 * last document in flushDocument. Text goes first into the caller's run when one is given;
 * otherwise it goes into a document ensureDocument makes on demand. A code block or image flushes
 * the current document, and text after it opens a new one with the open quotes reopened. m_frames
 * is the stack of lists and quotes being written: it gives each block its left offset and each cut
 * piece its indent and quote bars. Spacing passes from block to block through m_gap,
 * m_firstInContainer and m_marker, each used up by the next block begun.
 */
#include "markdown/MarkdownBlockBuilder.h"

#include "ui/Style.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>

namespace quelm {

namespace {

// Compares by the type name cmark reports, which is how this file tells the extension nodes
// "table" and "tasklist" apart.
bool typeIs(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// A node without a literal gives an empty QString rather than a crash on null.
QString nodeText(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// The gap between a list marker and the item's text.
constexpr qreal kMarkerGap = 7;

} // namespace

MarkdownBlockBuilder::MarkdownBlockBuilder(const ChatMarkdownTheme& theme)
    : m_theme(theme)
    , m_inlines(theme)
    , m_metrics(Style::font(theme.textPx)) {
    // Only the font properties we set: every format is hashed when inserted and turned back
    // into a font when laid out, so the fewer properties the cheaper both are.
    m_textFormat.setFont(Style::font(m_theme.textPx), QTextCharFormat::FontPropertiesSpecifiedOnly);
    m_textFormat.setForeground(m_theme.text);
    // The quote format differs from the text format only in its foreground colour.
    m_quoteFormat = m_textFormat;
    m_quoteFormat.setForeground(m_theme.quoteText);
}

MarkdownBlockBuilder::~MarkdownBlockBuilder() = default;

// Inside any quote, at any depth, text takes the quote colour, even when lists lie between the
// quote and the text.
QTextCharFormat MarkdownBlockBuilder::baseFormat() const {
    const bool quoted =
        std::any_of(m_frames.begin(), m_frames.end(), [](const Frame& fr) { return fr.isQuote; });
    return quoted ? m_quoteFormat : m_textFormat;
}

std::unique_ptr<QTextDocument> MarkdownBlockBuilder::newDocument() {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(Style::font(chatMarkdownTheme().textPx));
    doc->setDocumentMargin(0);
    // Nothing here is ever undone, so no undo history is kept for the many insertions of an
    // answer.
    doc->setUndoRedoEnabled(false);
    // No page size: nothing is laid out until a width is given. The layout object is made now,
    // while the document is empty: made later, it lays the whole text out at once, unwrapped.
    doc->setPageSize(QSizeF(0, 0));
    doc->documentLayout();
    return doc;
}

bool MarkdownBlockBuilder::isBlockImage(cmark_node* paragraph) {
    if (cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH) {
        return false;
    }
    // Soft and hard breaks and blank text around the image are skipped; any other inline (text,
    // link, emphasis) makes it an ordinary paragraph. Example: "![a](x.png) " gives true, while
    // two images give false.
    int images = 0;
    for (cmark_node* c = cmark_node_first_child(paragraph); c; c = cmark_node_next(c)) {
        const auto type = cmark_node_get_type(c);
        if (type == CMARK_NODE_IMAGE) {
            ++images;
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK ||
                   (type == CMARK_NODE_TEXT && nodeText(cmark_node_get_literal(c)).trimmed().isEmpty())) {
            continue;
        } else {
            return false;
        }
    }
    return images == 1;
}

// Resets the per-build state; m_advances, the formats and the footnote number carry over to later
// builds. An empty document has a characterCount() of 1 (its closing separator), so the block gap
// is only added when the run already holds text.
void MarkdownBlockBuilder::start(QTextDocument* run) {
    m_pieces.clear();
    m_frames.clear();
    m_doc = nullptr;
    m_ownDoc.reset();
    m_marker.clear();
    m_run = run;
    m_firstInContainer = true;
    // A block that follows text in the same document keeps the distance of separate blocks.
    m_gap = run && run->characterCount() > 1 ? m_theme.blockSpacing : 0;
}

std::vector<MarkdownPiece> MarkdownBlockBuilder::build(cmark_node* block, QTextDocument* run) {
    start(run);
    blockNode(block);
    flushDocument();
    m_run = nullptr;
    return std::move(m_pieces);
}

std::vector<MarkdownPiece> MarkdownBlockBuilder::buildPlain(const QString& text, QTextDocument* run) {
    start(run);
    // insertText turns each '\n' below into a new block, so every line becomes a paragraph of its
    // own.
    beginBlock(QTextBlockFormat(), baseFormat());
    // The final line end only ends the last line: kept, it would add an empty one below it.
    insert(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text, baseFormat());
    flushDocument();
    m_run = nullptr;
    return std::move(m_pieces);
}

// ---- documents and pieces -------------------------------------------------------------

size_t MarkdownBlockBuilder::innermostQuoteEnd() const {
    // Returns one past the index of the innermost quote, or 0 without a quote; the frames from
    // there on are the lists inside that quote. Example: frames [list, quote, list] give 2.
    for (size_t i = m_frames.size(); i > 0; --i) {
        if (m_frames[i - 1].isQuote) {
            return i;
        }
    }
    return 0;
}

// Sums the marker room of the lists in [from, to); quotes add nothing here because their padding
// is a frame margin. Example: [list 22, quote, list 30] over [0, 3) gives 52.
int MarkdownBlockBuilder::listOffset(size_t from, size_t to) const {
    int x = 0;
    for (size_t i = from; i < to && i < m_frames.size(); ++i) {
        x += m_frames[i].isQuote ? 0 : m_frames[i].markerWidth;
    }
    return x;
}

// Only lists inside the innermost quote count: that quote's frame, and the frames around it,
// already carry the offset of everything outside.
int MarkdownBlockBuilder::contentOffset() const {
    return listOffset(innermostQuoteEnd(), m_frames.size());
}

// Unlike contentOffset, this adds up every level, for pieces placed outside the document. Example:
// [list 22, quote, list 30] with quotePadding 12 records a bar at 22 and returns 64.
int MarkdownBlockBuilder::fullOffset(QList<int>* bars) const {
    qreal x = 0;
    for (const Frame& f : m_frames) {
        if (f.isQuote) {
            bars->append(qRound(x));
            x += m_theme.quotePadding;
        } else {
            x += f.markerWidth;
        }
    }
    return qRound(x);
}

void MarkdownBlockBuilder::ensureDocument() {
    if (m_doc) {
        return;
    }
    // The caller's run is used only once: m_run is cleared, so text after a cut goes into a new
    // document.
    if (m_run) {
        m_doc = m_run;
        m_run = nullptr;
        beginEdit();
        m_cursor = QTextCursor(m_doc);
        m_cursor.movePosition(QTextCursor::End);
        // A piece in the run covers only the text written from here on, not what the run already
        // held.
        m_docStart = m_cursor.position();
        // The run counts as fresh when its last block is empty, as in a run without text yet.
        m_fresh = m_cursor.block().length() <= 1;
        return;
    }
    m_ownDoc = newDocument();
    m_doc = m_ownDoc.get();
    beginEdit();
    m_docStart = 0;
    m_cursor = QTextCursor(m_doc);
    m_cursor.setBlockCharFormat(baseFormat());
    m_fresh = true;
    // A new document starts at the top of its container, so its first block takes no 6 px sibling
    // gap.
    m_firstInContainer = true;
    // Text after a cut goes on at its depth: the quotes around it open again (lists are
    // margins and need nothing).
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].isQuote) {
            openQuoteFrame(i);
        }
    }
}

void MarkdownBlockBuilder::beginEdit() {
    // One edit for everything the block writes: the document finishes (and, when laid out,
    // lays out) the change once instead of after every insertion.
    m_edit = QTextCursor(m_doc);
    m_edit.beginEditBlock();
}

void MarkdownBlockBuilder::flushDocument() {
    if (!m_doc) {
        return;
    }
    // A trailing empty block left by a frame or table is shrunk before the piece is closed.
    closeFreshBlock();
    // The empty block Qt keeps after a frame that ends the document takes no room either.
    QTextCursor end(m_doc);
    end.movePosition(QTextCursor::End);
    if (end.block() != m_cursor.block() && end.block().length() <= 1) {
        // closeFreshBlock works on m_cursor, so the end cursor is swapped in for the call and
        // swapped back after it.
        std::swap(end, m_cursor);
        m_fresh = true;
        closeFreshBlock();
        std::swap(end, m_cursor);
    }
    m_edit.endEditBlock();
    m_edit = QTextCursor();
    MarkdownPiece piece;
    piece.kind = MarkdownPiece::Kind::Text;
    piece.document = m_doc;
    piece.ownDocument = std::move(m_ownDoc);
    piece.from = m_docStart;
    // characterCount() includes the closing separator, so this is the last cursor position, the
    // document's end.
    piece.to = m_doc->characterCount() - 1;
    m_pieces.push_back(std::move(piece));
    m_doc = nullptr;
    // These frames belong to the flushed document; nulling them tells quote() that its frame is
    // gone, and ensureDocument opens new ones in the next document.
    for (Frame& f : m_frames) {
        f.frame = nullptr;
    }
}

void MarkdownBlockBuilder::emitPiece(MarkdownPiece piece) {
    flushDocument();
    // What follows the piece can no longer continue the caller's run.
    m_run = nullptr;
    // Text after the piece starts a new document at the top, which takes no block gap above it.
    m_gap = 0;
    QList<int> bars;
    // Code and images are drawn outside the document, so they take the offset of every level,
    // quotes included, and the x of each quote bar.
    piece.indent = fullOffset(&bars);
    piece.quoteBars = bars;
    m_pieces.push_back(std::move(piece));
}

void MarkdownBlockBuilder::closeFreshBlock() {
    if (m_doc && m_fresh && m_cursor.block().length() <= 1) {
        // An empty block Qt keeps before or after a frame or table takes no room.
        QTextBlockFormat f = m_cursor.blockFormat();
        // A fixed line height of 0, no margins and a font of size 1 keep the empty block from
        // adding a line's height.
        f.setLineHeight(0, QTextBlockFormat::FixedHeight);
        f.setTopMargin(0);
        f.setBottomMargin(0);
        m_cursor.setBlockFormat(f);
        QTextCharFormat cf = m_cursor.blockCharFormat();
        cf.setFont(Style::font(1), QTextCharFormat::FontPropertiesSpecifiedOnly);
        m_cursor.setBlockCharFormat(cf);
    }
}

// Moves to an empty block first, so the frame or table inserted next never splits a block that
// holds text; that empty block is then shrunk.
void MarkdownBlockBuilder::prepareFrameInsert() {
    if (!m_fresh) {
        m_cursor.insertBlock(QTextBlockFormat(), baseFormat());
        m_fresh = true;
    }
    closeFreshBlock();
}

void MarkdownBlockBuilder::openQuoteFrame(size_t level) {
    size_t enclosing = 0;
    // Finds the nearest quote outside this level. Its frame already holds the offset up to it, so
    // the bar sits after the lists in between.
    for (size_t i = level; i > 0; --i) {
        if (m_frames[i - 1].isQuote) {
            enclosing = i;
            break;
        }
    }
    prepareFrameInsert();
    const int bar = listOffset(enclosing, level);
    QTextFrameFormat f;
    f.setBorder(0);
    f.setPadding(0);
    f.setMargin(0);
    f.setLeftMargin(bar + m_theme.quotePadding);
    // 6 px when the quote follows a sibling in its container, plus any block gap still pending.
    f.setTopMargin(takeTopMargin(m_firstInContainer ? 0 : 6));
    f.setProperty(kQuoteBarProperty, bar);
    // m_frames[level] must already exist: quote() pushes its Frame first, and ensureDocument walks
    // the frames already there.
    m_frames[level].frame = m_cursor.insertFrame(f);
    m_fresh = true;
    m_firstInContainer = true;
}

// The gap goes to the first element that asks for a top margin and is then spent. Example: own 6
// with a gap of 8 gives 14, and the element after that gets only its own margin.
qreal MarkdownBlockBuilder::takeTopMargin(qreal own) {
    const qreal margin = own + m_gap;
    m_gap = 0;
    return margin;
}

qreal MarkdownBlockBuilder::advance(const QString& marker) {
    // Measuring lays the text out; a list has few distinct markers and many items.
    auto it = m_advances.constFind(marker);
    if (it == m_advances.constEnd()) {
        // Cached for the builder's lifetime; start does not clear m_advances.
        it = m_advances.insert(marker, m_metrics.horizontalAdvance(marker));
    }
    return *it;
}

void MarkdownBlockBuilder::placeMarker(QTextBlockFormat& format) {
    // The marker hangs left of the item's text, right-aligned in the list's marker room.
    format.setTextIndent(-(advance(m_marker) + kMarkerGap));
    // The item spacing set by list() applies unless the block asks for a larger top margin.
    format.setTopMargin(std::max(format.topMargin(), m_itemSpacing));
}

void MarkdownBlockBuilder::flushMarker() {
    if (!m_marker.isEmpty()) {
        // The item starts with something other than a line of text: the marker gets its own.
        beginBlock(QTextBlockFormat(), baseFormat());
    }
}

void MarkdownBlockBuilder::beginBlock(QTextBlockFormat format, const QTextCharFormat& charFormat) {
    ensureDocument();
    // A block after a sibling in the same container gets at least 6 px above it; the first block
    // in a container keeps its own margin.
    if (!m_firstInContainer && format.topMargin() < 6) {
        format.setTopMargin(6);
    }
    // Adds the list offsets inside the innermost quote; the quote frames hold the rest of the
    // offset.
    format.setLeftMargin(format.leftMargin() + contentOffset());
    // Copied because placeMarker's caller clears m_marker, while the marker text is only written
    // once the block exists.
    const QString marker = m_marker;
    if (!marker.isEmpty()) {
        placeMarker(format);
        m_marker.clear();
    }
    // The item spacing from placeMarker is applied first, then any block gap is added on top of
    // it.
    format.setTopMargin(takeTopMargin(format.topMargin()));
    // A fresh block is reused rather than a new one inserted after it, so no empty block is left
    // above.
    if (m_fresh) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_fresh = false;
    m_firstInContainer = false;
    if (!marker.isEmpty()) {
        const QTextCharFormat markerFormat = baseFormat();
        insert(marker, markerFormat);
        // A no-break space (the item's first word never wraps away from its marker), widened
        // to the gap.
        QTextCharFormat gap = markerFormat;
        gap.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Absolute letter spacing adds to the space's own advance, so the pair spans exactly
        // kMarkerGap. Example: a 4 px no-break space gets 3 px more.
        gap.setFontLetterSpacing(kMarkerGap - advance(QString(QChar(0xA0))));
        insert(QString(QChar(0xA0)), gap);
    }
}

void MarkdownBlockBuilder::insert(const QString& text, const QTextCharFormat& format) {
    m_cursor.insertText(text, format);
}

// ---- blocks ---------------------------------------------------------------------------

void MarkdownBlockBuilder::blockNode(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
        // A paragraph holding a single image becomes an image piece, which cuts the document.
        if (isBlockImage(node)) {
            blockImage(node);
        } else {
            paragraph(node);
        }
        return;
    case CMARK_NODE_HEADING:
        heading(node);
        return;
    case CMARK_NODE_LIST:
        list(node);
        return;
    case CMARK_NODE_CODE_BLOCK:
        codeBlock(node);
        return;
    case CMARK_NODE_BLOCK_QUOTE:
        quote(node);
        return;
    case CMARK_NODE_THEMATIC_BREAK:
        thematicBreak();
        return;
    case CMARK_NODE_HTML_BLOCK:
        // An HTML block is written out as its literal text and is never rendered.
        literalBlock(nodeText(cmark_node_get_literal(node)).trimmed());
        return;
    case CMARK_NODE_FOOTNOTE_DEFINITION:
        footnoteDefinition(node);
        return;
    default:
        break;
    }
    // Tables come from the GFM extension and have no core enum value, so they reach this point and
    // are found by name.
    if (typeIs(node, "table")) {
        table(node);
        return;
    }
    // Anything else we do not know: its children, or its literal as text.
    if (cmark_node_first_child(node)) {
        for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
            blockNode(c);
        }
    } else if (const char* literal = cmark_node_get_literal(node)) {
        literalBlock(nodeText(literal));
    }
}

void MarkdownBlockBuilder::paragraph(cmark_node* node) {
    // The inline writer continues at the cursor left inside the block just begun.
    beginBlock(QTextBlockFormat(), baseFormat());
    m_inlines.write(m_cursor, node, baseFormat());
}

void MarkdownBlockBuilder::heading(cmark_node* node) {
    const int level = cmark_node_get_heading_level(node);
    QTextCharFormat f = baseFormat();
    QTextBlockFormat bf;
    // Levels 4 to 6 get the body size in bold, with no extra margins.
    if (level >= 1 && level <= 3) {
        const auto& h = m_theme.headings[level - 1];
        f.setFont(Style::font(h.px, h.weight), QTextCharFormat::FontPropertiesSpecifiedOnly);
        bf.setTopMargin(h.paddingTop);
        bf.setBottomMargin(h.paddingBottom);
    } else {
        f.setFont(Style::font(m_theme.textPx, QFont::Bold), QTextCharFormat::FontPropertiesSpecifiedOnly);
    }
    f.setForeground(baseFormat().foreground());
    bf.setHeadingLevel(level);
    beginBlock(bf, f);
    m_inlines.write(m_cursor, node, f);
}

void MarkdownBlockBuilder::literalBlock(const QString& text) {
    beginBlock(QTextBlockFormat(), baseFormat());
    QString t = text;
    // Line separators keep the lines inside one block, so the block's top margin appears only
    // once, above all of them.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    insert(t, baseFormat());
}

void MarkdownBlockBuilder::thematicBreak() {
    flushMarker();
    QTextBlockFormat bf;
    // The block holds no text; Qt draws the rule across its full width.
    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                   QTextLength(QTextLength::PercentageLength, 100));
    bf.setTopMargin(4);
    bf.setBottomMargin(4);
    QTextCharFormat cf = baseFormat();
    cf.setForeground(Style::primary(0.15));
    beginBlock(bf, cf);
}

void MarkdownBlockBuilder::list(cmark_node* node) {
    flushMarker();
    const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    const bool paren = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM;
    const bool tight = cmark_node_get_list_tight(node);
    const int start = cmark_node_get_list_start(node);
    // Depth counts only lists. Example: a list inside a quote inside a list has depth 1 and takes
    // ◦, and lists at depth 2 or deeper all take ▪.
    int depth = 0;
    for (const Frame& f : m_frames) {
        depth += f.isQuote ? 0 : 1;
    }
    static const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};

    QStringList markers;
    int index = 0;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c), ++index) {
        // Task items show a checkbox in place of a number or bullet.
        if (typeIs(c, "tasklist")) {
            markers << (cmark_gfm_extensions_get_tasklist_item_checked(c) ? QStringLiteral("☑")
                                                                          : QStringLiteral("☐"));
        } else if (ordered) {
            // Example: a list starting at 3 gives its second item "4." or "4)", depending on the
            // delimiter.
            markers << QString::number(start + index) + (paren ? QLatin1Char(')') : QLatin1Char('.'));
        } else {
            markers << bullets[std::min(depth, 2)];
        }
    }
    qreal width = 0;
    for (const QString& m : markers) {
        width = std::max(width, advance(m));
    }
    Frame frame;
    // The marker room is the widest marker plus 9 px, and never less than 22 px. Example: "10."
    // measuring 17.3 px gives 27.
    frame.markerWidth = std::max(22, int(std::ceil(width)) + 9);
    m_frames.push_back(frame);

    // Saved before the loop, because each item below resets m_firstInContainer.
    const bool firstInContainer = m_firstInContainer;
    index = 0;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c), ++index) {
        m_marker = markers.value(index);
        // The first item gets 6 px only when the list follows something in its container; later
        // items get twice the theme's item margin (4 px with the defaults).
        m_itemSpacing = index == 0 ? (firstInContainer ? 0 : 6) : 2 * m_theme.listItemMargin;
        // Each item is a container of its own, so its first block takes no sibling gap.
        m_firstInContainer = true;
        for (cmark_node* b = cmark_node_first_child(c); b; b = cmark_node_next(b)) {
            blockNode(b);
            // In a tight list the blocks of an item follow each other without the 6 px sibling
            // gap.
            if (!tight) {
                m_firstInContainer = false;
            }
        }
        // An empty item still shows its marker.
        flushMarker();
    }
    m_frames.pop_back();
    // Whatever follows the list in its container is no longer first.
    m_firstInContainer = false;
}

void MarkdownBlockBuilder::codeBlock(cmark_node* node) {
    // A marker still pending gets its own line, so the code piece sits under it.
    flushMarker();
    MarkdownPiece piece;
    piece.kind = MarkdownPiece::Kind::Code;
    QString code = nodeText(cmark_node_get_literal(node));
    if (code.endsWith(QLatin1Char('\n'))) {
        code.chop(1);
    }
    piece.code = code;
    const QString info = nodeText(cmark_node_get_fence_info(node)).trimmed();
    // The first word names the language; what follows it (a title, options) does not.
    const auto space = std::find_if(info.cbegin(), info.cend(), [](QChar c) { return c.isSpace(); });
    // Example: the info "python title=x" gives "python"; an empty info gives an empty language.
    piece.language = info.first(space - info.cbegin());
    emitPiece(std::move(piece));
}

void MarkdownBlockBuilder::blockImage(cmark_node* paragraph) {
    flushMarker();
    // Takes the first image: isBlockImage let through exactly one, with only breaks and blank text
    // beside it.
    for (cmark_node* c = cmark_node_first_child(paragraph); c; c = cmark_node_next(c)) {
        if (cmark_node_get_type(c) == CMARK_NODE_IMAGE) {
            MarkdownPiece piece;
            piece.kind = MarkdownPiece::Kind::Image;
            piece.imageSource = nodeText(cmark_node_get_url(c));
            piece.imageAlt = MarkdownInlineWriter::plainText(c);
            emitPiece(std::move(piece));
            return;
        }
    }
}

void MarkdownBlockBuilder::quote(cmark_node* node) {
    flushMarker();
    // The document must exist before this quote's Frame is pushed; made later, ensureDocument
    // would open this quote's frame as well, and openQuoteFrame would open it a second time.
    ensureDocument();
    m_frames.push_back(Frame{true, 0, nullptr});
    openQuoteFrame(m_frames.size() - 1);
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        blockNode(c);
    }
    // A trailing empty block inside the quote is shrunk before the cursor leaves it.
    closeFreshBlock();
    QTextFrame* frame = m_frames.back().frame;
    m_frames.pop_back();
    // Null when a code block or image cut the quote and no text followed it.
    if (m_doc && frame) {
        // Writing goes on in the block Qt keeps after the frame, which is then treated as fresh.
        m_cursor = frame->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_fresh = true;
    }
    m_firstInContainer = false;
}

void MarkdownBlockBuilder::table(cmark_node* node) {
    const int columns = cmark_gfm_extensions_get_table_columns(node);
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
    int rows = 0;
    for (cmark_node* r = cmark_node_first_child(node); r; r = cmark_node_next(r)) {
        ++rows;
    }
    // A table without columns or rows writes nothing, not even a marker that is still pending.
    if (columns <= 0 || rows <= 0) {
        return;
    }
    flushMarker();
    ensureDocument();
    QTextTableFormat tf;
    // Separate borders of half a pixel meet as one line between cells: collapsed borders look
    // the same but make Qt compare every cell with its neighbours, doubling the layout's cost.
    tf.setBorder(0.5);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Style::primary(0.14));
    tf.setCellSpacing(0);
    tf.setCellPadding(6);
    tf.setMargin(0);
    // Like a text block, the table takes only the list offsets inside the innermost quote.
    tf.setLeftMargin(contentOffset());
    tf.setAlignment(Qt::AlignLeft);
    prepareFrameInsert();
    tf.setTopMargin(takeTopMargin(m_firstInContainer ? 0 : 6));
    QTextTable* t = m_cursor.insertTable(rows, columns, tf);
    int row = 0;
    for (cmark_node* r = cmark_node_first_child(node); r; r = cmark_node_next(r), ++row) {
        const bool header = cmark_gfm_extensions_get_table_row_is_header(r);
        int col = 0;
        // Cells past the column count are dropped; a row with fewer cells leaves the rest empty.
        for (cmark_node* cell = cmark_node_first_child(r); cell && col < columns;
             cell = cmark_node_next(cell), ++col) {
            QTextTableCell tc = t->cellAt(row, col);
            if (header) {
                QTextTableCellFormat cf;
                cf.setBackground(Style::primary(0.04));
                tc.setFormat(cf);
            }
            QTextCursor c = tc.firstCursorPosition();
            QTextBlockFormat bf;
            // Only 'c' and 'r' change the alignment; any other value, or no alignment list, gives
            // left.
            switch (alignments ? alignments[col] : 0) {
            case 'c':
                bf.setAlignment(Qt::AlignHCenter);
                break;
            case 'r':
                bf.setAlignment(Qt::AlignRight);
                break;
            default:
                bf.setAlignment(Qt::AlignLeft);
            }
            QTextCharFormat f = baseFormat();
            if (header) {
                f.setFontWeight(m_theme.strongWeight);
            }
            c.setBlockFormat(bf);
            c.setBlockCharFormat(f);
            m_inlines.write(c, cell, f);
        }
    }
    // Writing goes on in the block Qt keeps below the table.
    m_cursor = t->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_fresh = true;
    m_firstInContainer = false;
}

void MarkdownBlockBuilder::footnoteDefinition(cmark_node* node) {
    // References show the number of their note; notes come in reference order.
    const QString name = QString::number(m_footnoteNumber);
    QTextCharFormat f = baseFormat();
    f.setFont(Style::font(13), QTextCharFormat::FontPropertiesSpecifiedOnly);
    f.setForeground(Style::secondary());
    QTextBlockFormat bf;
    beginBlock(bf, f);
    // The number leads the first block only; every later child starts a block of its own in the
    // same small secondary style.
    insert(name + QStringLiteral(". "), f);
    bool first = true;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        if (!first) {
            beginBlock(bf, f);
        }
        first = false;
        // Paragraphs are written inline into the note's styled block; other children go through
        // blockNode in their own styles.
        if (cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
            m_inlines.write(m_cursor, c, f);
        } else {
            blockNode(c);
        }
    }
}

} // namespace quelm
