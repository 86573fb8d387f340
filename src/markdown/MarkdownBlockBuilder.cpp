#include "markdown/MarkdownBlockBuilder.h"

#include "ui/Style.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstring>

namespace quelm {

namespace {

bool typeIs(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

QString utf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

QString plainTextOf(cmark_node* node) {
    QString out;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            out += utf8(cmark_node_get_literal(c));
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += QLatin1Char(' ');
            break;
        default:
            out += plainTextOf(c);
        }
    }
    return out;
}

QTextDocument* newDocument() {
    auto* doc = new QTextDocument();
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    return doc;
}

} // namespace

MarkdownBlockBuilder::MarkdownBlockBuilder(const ChatMarkdownTheme& theme)
    : m_theme(theme) {}

MarkdownBlockBuilder::~MarkdownBlockBuilder() = default;

QTextCharFormat MarkdownBlockBuilder::baseFormat() const {
    QTextCharFormat f;
    f.setFont(Style::font(m_theme.textPx));
    const bool quoted =
        std::any_of(m_frames.begin(), m_frames.end(), [](const Frame& fr) { return fr.isQuote; });
    f.setForeground(quoted ? m_theme.quoteText : m_theme.text);
    return f;
}

std::unique_ptr<QTextDocument> MarkdownBlockBuilder::plainDocument(const QString& text,
                                                                   const ChatMarkdownTheme& theme) {
    std::unique_ptr<QTextDocument> doc(newDocument());
    QTextCursor cursor(doc.get());
    QTextCharFormat f;
    f.setFont(Style::font(theme.textPx));
    f.setForeground(theme.text);
    cursor.setBlockCharFormat(f);
    cursor.insertText(text, f);
    return doc;
}

bool MarkdownBlockBuilder::isBlockImage(cmark_node* paragraph) {
    if (cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH) {
        return false;
    }
    int images = 0;
    for (cmark_node* c = cmark_node_first_child(paragraph); c; c = cmark_node_next(c)) {
        const auto type = cmark_node_get_type(c);
        if (type == CMARK_NODE_IMAGE) {
            ++images;
        } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK ||
                   (type == CMARK_NODE_TEXT && utf8(cmark_node_get_literal(c)).trimmed().isEmpty())) {
            continue;
        } else {
            return false;
        }
    }
    return images == 1;
}

std::vector<MarkdownPiece> MarkdownBlockBuilder::build(cmark_node* block) {
    m_pieces.clear();
    m_frames.clear();
    m_doc.reset();
    blockNode(block);
    flushDocument();
    return std::move(m_pieces);
}

// ---- documents and pieces -------------------------------------------------------------

qsizetype MarkdownBlockBuilder::innermostQuote() const {
    for (qsizetype i = qsizetype(m_frames.size()) - 1; i >= 0; --i) {
        if (m_frames[size_t(i)].isQuote) {
            return i;
        }
    }
    return -1;
}

int MarkdownBlockBuilder::offsetUpTo(qsizetype frameCount, QList<int>* bars) const {
    qreal x = 0;
    for (qsizetype i = 0; i < frameCount; ++i) {
        const Frame& f = m_frames[size_t(i)];
        if (f.isQuote) {
            if (bars) {
                bars->append(qRound(x));
            }
            x += m_theme.quotePadding;
        } else {
            x += f.markerWidth;
        }
    }
    return qRound(x);
}

void MarkdownBlockBuilder::startDocument(size_t reopenUntil) {
    m_doc.reset(newDocument());
    m_cursor = QTextCursor(m_doc.get());
    m_cursor.setBlockCharFormat(baseFormat());
    m_fresh = true;
    m_firstInContainer = true;
    // Lists inside the innermost quote live in the document as tables; reopen them so the
    // content goes on at its depth (markers were drawn in the previous piece).
    for (size_t i = size_t(innermostQuote() + 1); i < std::min(reopenUntil, m_frames.size()); ++i) {
        m_frames[i].table = nullptr;
        openListRow(m_frames[i], QString());
    }
}

void MarkdownBlockBuilder::ensureDocument() {
    if (!m_doc) {
        startDocument(m_frames.size());
    }
}

void MarkdownBlockBuilder::flushDocument() {
    if (!m_doc) {
        return;
    }
    closeFreshBlock();
    MarkdownPiece piece;
    piece.kind = MarkdownPiece::Kind::Text;
    piece.document = std::move(m_doc);
    QList<int> bars;
    piece.indent = offsetUpTo(innermostQuote() + 1, &bars);
    piece.quoteBars = bars;
    m_pieces.push_back(std::move(piece));
    for (Frame& f : m_frames) {
        f.table = nullptr;
    }
}

void MarkdownBlockBuilder::emitPiece(MarkdownPiece piece, bool full) {
    flushDocument();
    QList<int> bars;
    piece.indent = offsetUpTo(full ? qsizetype(m_frames.size()) : innermostQuote() + 1, &bars);
    piece.quoteBars = bars;
    m_pieces.push_back(std::move(piece));
}

void MarkdownBlockBuilder::closeFreshBlock() {
    if (m_doc && m_fresh && m_cursor.block().length() <= 1) {
        // An empty block Qt keeps after a table or in an unused cell takes no room.
        QTextBlockFormat f = m_cursor.blockFormat();
        f.setLineHeight(0, QTextBlockFormat::FixedHeight);
        f.setTopMargin(0);
        f.setBottomMargin(0);
        m_cursor.setBlockFormat(f);
        QTextCharFormat cf = m_cursor.blockCharFormat();
        cf.setFont(Style::font(1));
        m_cursor.setBlockCharFormat(cf);
    }
}

void MarkdownBlockBuilder::beginBlock(QTextBlockFormat format, const QTextCharFormat& charFormat) {
    ensureDocument();
    if (!m_firstInContainer && format.topMargin() < 6) {
        format.setTopMargin(6);
    }
    if (m_fresh) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_fresh = false;
    m_firstInContainer = false;
}

void MarkdownBlockBuilder::insert(const QString& text, const QTextCharFormat& format) {
    m_cursor.insertText(text, format);
}

// ---- blocks ---------------------------------------------------------------------------

void MarkdownBlockBuilder::blockNode(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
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
        literalBlock(utf8(cmark_node_get_literal(node)).trimmed());
        return;
    case CMARK_NODE_FOOTNOTE_DEFINITION:
        footnoteDefinition(node);
        return;
    default:
        break;
    }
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
        literalBlock(utf8(literal));
    }
}

void MarkdownBlockBuilder::paragraph(cmark_node* node) {
    beginBlock(QTextBlockFormat(), baseFormat());
    inlines(node, baseFormat());
}

void MarkdownBlockBuilder::heading(cmark_node* node) {
    const int level = cmark_node_get_heading_level(node);
    QTextCharFormat f = baseFormat();
    QTextBlockFormat bf;
    if (level >= 1 && level <= 3) {
        const auto& h = m_theme.headings[level - 1];
        f.setFont(Style::font(h.px, h.weight));
        bf.setTopMargin(h.paddingTop);
        bf.setBottomMargin(h.paddingBottom);
    } else {
        f.setFont(Style::font(m_theme.textPx, QFont::Bold));
    }
    f.setForeground(baseFormat().foreground());
    bf.setHeadingLevel(level);
    beginBlock(bf, f);
    inlines(node, f);
}

void MarkdownBlockBuilder::literalBlock(const QString& text) {
    beginBlock(QTextBlockFormat(), baseFormat());
    QString t = text;
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    insert(t, baseFormat());
}

void MarkdownBlockBuilder::thematicBreak() {
    QTextBlockFormat bf;
    bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                   QTextLength(QTextLength::PercentageLength, 100));
    bf.setTopMargin(4);
    bf.setBottomMargin(4);
    QTextCharFormat cf = baseFormat();
    cf.setForeground(Style::primary(0.15));
    beginBlock(bf, cf);
}

void MarkdownBlockBuilder::openListRow(Frame& frame, const QString& marker) {
    if (!frame.table) {
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        tf.setCellPadding(0);
        tf.setCellSpacing(0);
        tf.setMargin(0);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, frame.markerWidth),
                                      QTextLength(QTextLength::VariableLength, 0)});
        if (!m_firstInContainer) {
            tf.setTopMargin(4);
        }
        if (!m_fresh) {
            m_cursor.insertBlock(QTextBlockFormat(), baseFormat());
            m_fresh = true;
        }
        closeFreshBlock();
        frame.table = m_cursor.insertTable(1, 2, tf);
    } else {
        frame.table->appendRows(1);
    }
    const int row = frame.table->rows() - 1;
    QTextTableCellFormat cell;
    cell.setTopPadding(m_theme.listItemMargin);
    cell.setBottomPadding(m_theme.listItemMargin);
    frame.table->cellAt(row, 0).setFormat(cell);
    frame.table->cellAt(row, 1).setFormat(cell);

    QTextCursor markerCursor = frame.table->cellAt(row, 0).firstCursorPosition();
    QTextBlockFormat mf;
    mf.setAlignment(Qt::AlignRight);
    mf.setRightMargin(7);
    QTextCharFormat cf = baseFormat();
    if (marker.isEmpty()) {
        cf.setFont(Style::font(1));
    }
    markerCursor.setBlockFormat(mf);
    markerCursor.setBlockCharFormat(cf);
    markerCursor.insertText(marker, cf);

    m_cursor = frame.table->cellAt(row, 1).firstCursorPosition();
    m_fresh = true;
    m_firstInContainer = true;
}

void MarkdownBlockBuilder::list(cmark_node* node) {
    ensureDocument();
    const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    const bool paren = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM;
    const bool tight = cmark_node_get_list_tight(node);
    const int start = cmark_node_get_list_start(node);
    int depth = 0;
    for (const Frame& f : m_frames) {
        depth += f.isQuote ? 0 : 1;
    }
    static const QString bullets[] = {QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪")};

    QStringList markers;
    int index = 0;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c), ++index) {
        if (typeIs(c, "tasklist")) {
            markers << (cmark_gfm_extensions_get_tasklist_item_checked(c) ? QStringLiteral("☑")
                                                                          : QStringLiteral("☐"));
        } else if (ordered) {
            markers << QString::number(start + index) + (paren ? QLatin1Char(')') : QLatin1Char('.'));
        } else {
            markers << bullets[std::min(depth, 2)];
        }
    }
    const QFontMetricsF fm(Style::font(m_theme.textPx));
    qreal width = 0;
    for (const QString& m : markers) {
        width = std::max(width, fm.horizontalAdvance(m));
    }
    Frame frame;
    frame.markerWidth = std::max(22, int(std::ceil(width)) + 9);
    m_frames.push_back(frame);
    const size_t level = m_frames.size() - 1;

    index = 0;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c), ++index) {
        if (!m_doc) {
            startDocument(level);
        }
        openListRow(m_frames[level], markers.value(index));
        for (cmark_node* b = cmark_node_first_child(c); b; b = cmark_node_next(b)) {
            blockNode(b);
            if (!tight) {
                m_firstInContainer = false;
            }
        }
        closeFreshBlock();
    }
    QTextTable* table = m_frames[level].table;
    m_frames.pop_back();
    if (table) {
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_fresh = true;
        m_firstInContainer = false;
    }
}

void MarkdownBlockBuilder::codeBlock(cmark_node* node) {
    MarkdownPiece piece;
    piece.kind = MarkdownPiece::Kind::Code;
    QString code = utf8(cmark_node_get_literal(node));
    if (code.endsWith(QLatin1Char('\n'))) {
        code.chop(1);
    }
    piece.code = code;
    const QString info = utf8(cmark_node_get_fence_info(node)).trimmed();
    piece.language = info.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    emitPiece(std::move(piece), true);
}

void MarkdownBlockBuilder::blockImage(cmark_node* paragraph) {
    for (cmark_node* c = cmark_node_first_child(paragraph); c; c = cmark_node_next(c)) {
        if (cmark_node_get_type(c) == CMARK_NODE_IMAGE) {
            MarkdownPiece piece;
            piece.kind = MarkdownPiece::Kind::Image;
            piece.imageSource = utf8(cmark_node_get_url(c));
            piece.imageAlt = plainTextOf(c);
            emitPiece(std::move(piece), true);
            return;
        }
    }
}

void MarkdownBlockBuilder::quote(cmark_node* node) {
    flushDocument();
    Frame frame;
    frame.isQuote = true;
    m_frames.push_back(frame);
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        blockNode(c);
    }
    flushDocument();
    m_frames.pop_back();
}

void MarkdownBlockBuilder::table(cmark_node* node) {
    ensureDocument();
    const int columns = cmark_gfm_extensions_get_table_columns(node);
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
    int rows = 0;
    for (cmark_node* r = cmark_node_first_child(node); r; r = cmark_node_next(r)) {
        ++rows;
    }
    if (columns <= 0 || rows <= 0) {
        return;
    }
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Style::primary(0.14));
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(6);
    tf.setMargin(0);
    tf.setTopMargin(m_firstInContainer ? 0 : 6);
    tf.setAlignment(Qt::AlignLeft);
    if (!m_fresh) {
        m_cursor.insertBlock(QTextBlockFormat(), baseFormat());
        m_fresh = true;
    }
    closeFreshBlock();
    QTextTable* t = m_cursor.insertTable(rows, columns, tf);
    int row = 0;
    for (cmark_node* r = cmark_node_first_child(node); r; r = cmark_node_next(r), ++row) {
        const bool header = cmark_gfm_extensions_get_table_row_is_header(r);
        int col = 0;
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
            std::swap(c, m_cursor);
            inlines(cell, f);
            std::swap(c, m_cursor);
        }
    }
    m_cursor = t->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_fresh = true;
    m_firstInContainer = false;
}

void MarkdownBlockBuilder::footnoteDefinition(cmark_node* node) {
    // References show the number of their note; notes come in reference order.
    const QString name = QString::number(m_footnoteNumber);
    QTextCharFormat f = baseFormat();
    f.setFont(Style::font(13));
    f.setForeground(Style::secondary());
    QTextBlockFormat bf;
    beginBlock(bf, f);
    insert(name + QStringLiteral(". "), f);
    bool first = true;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        if (!first) {
            beginBlock(bf, f);
        }
        first = false;
        if (cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
            inlines(c, f);
        } else {
            blockNode(c);
        }
    }
}

// ---- inlines --------------------------------------------------------------------------

void MarkdownBlockBuilder::inlines(cmark_node* parent, QTextCharFormat format) {
    for (cmark_node* c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            insert(utf8(cmark_node_get_literal(c)), format);
            break;
        case CMARK_NODE_SOFTBREAK:
            insert(QStringLiteral(" "), format);
            break;
        case CMARK_NODE_LINEBREAK:
            insert(QString(QChar::LineSeparator), format);
            break;
        case CMARK_NODE_CODE: {
            QTextCharFormat f = format;
            const qreal px = format.font().pixelSize() > 0 ? format.font().pixelSize() : m_theme.textPx;
            QFont mono = Style::monoFont(px * m_theme.inlineCodeScale);
            mono.setWeight(format.font().weight());
            mono.setItalic(format.fontItalic());
            mono.setStrikeOut(format.fontStrikeOut());
            mono.setUnderline(format.fontUnderline());
            f.setFont(mono);
            f.setBackground(m_theme.inlineCodeBackground);
            insert(utf8(cmark_node_get_literal(c)), f);
            break;
        }
        case CMARK_NODE_EMPH: {
            QTextCharFormat f = format;
            f.setFontItalic(true);
            inlines(c, f);
            break;
        }
        case CMARK_NODE_STRONG: {
            QTextCharFormat f = format;
            f.setFontWeight(m_theme.strongWeight);
            inlines(c, f);
            break;
        }
        case CMARK_NODE_LINK: {
            QTextCharFormat f = format;
            f.setAnchor(true);
            f.setAnchorHref(utf8(cmark_node_get_url(c)));
            f.setForeground(m_theme.link);
            const QString title = utf8(cmark_node_get_title(c));
            f.setToolTip(title.isEmpty() ? utf8(cmark_node_get_url(c)) : title);
            inlines(c, f);
            break;
        }
        case CMARK_NODE_IMAGE: {
            // Images inside a line of text are not fetched; their description stands in.
            QTextCharFormat f = format;
            f.setForeground(Style::secondary());
            const QString alt = plainTextOf(c);
            insert(alt.isEmpty() ? utf8(cmark_node_get_url(c)) : alt, f);
            break;
        }
        case CMARK_NODE_FOOTNOTE_REFERENCE: {
            QTextCharFormat f = format;
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            f.setForeground(m_theme.link);
            insert(utf8(cmark_node_get_literal(c)), f);
            break;
        }
        default:
            if (typeIs(c, "strikethrough")) {
                QTextCharFormat f = format;
                f.setFontStrikeOut(true);
                inlines(c, f);
            } else if (cmark_node_first_child(c)) {
                inlines(c, format);
            } else {
                insert(utf8(cmark_node_get_literal(c)), format);
            }
        }
    }
}

} // namespace quelm
