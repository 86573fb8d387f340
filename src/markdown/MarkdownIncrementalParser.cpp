#include "markdown/MarkdownIncrementalParser.h"

#include <QByteArrayView>
#include <QHash>
#include <QRegularExpression>

#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>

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

QString kindOf(cmark_node* node) {
    QString kind = QString::number(cmark_node_get_type(node));
    if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) {
        kind += QLatin1Char(':') + QString::fromUtf8(cmark_node_get_fence_info(node));
    }
    return kind;
}

// Found one after the other, which is twice as fast as counting them over megabytes of text.
int lineBreaks(QStringView text) {
    int count = 0;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        ++count;
    }
    return count;
}

// Where the stretch of plain text starting at `at` ends: after the last blank line in the second
// half of the stretch's room, else after its last line end, else at the room's end (never
// between the halves of a surrogate pair). The cut depends only on the text within that room, so
// as the text grows every stretch but the last keeps its cut.
qsizetype plainStretchEnd(const QString& text, qsizetype at) {
    constexpr qsizetype room = MarkdownIncrementalParser::kPlainBlockCharacters;
    if (text.size() - at <= room) {
        return text.size();
    }
    const qsizetype last = at + room;
    const qsizetype blank = text.lastIndexOf(QLatin1String("\n\n"), last - 2);
    if (blank >= at + room / 2) {
        return blank + 2;
    }
    const qsizetype line = text.lastIndexOf(QLatin1Char('\n'), last - 1);
    if (line >= at) {
        return line + 1;
    }
    return text.at(last - 1).isHighSurrogate() ? last - 1 : last;
}

} // namespace

bool MarkdownIncrementalParser::isPlain(const Block& block) {
    return block.kind == QLatin1String("plain");
}

// Footnotes and link reference definitions tie blocks together across the text, so a text
// using them is always parsed as a whole. Whether the text from `from` on (what is new in it)
// brings one in. A definition may stand inside a quote or a list item and its label may run
// over lines; erring towards "yes" only costs a whole parse.
bool MarkdownIncrementalParser::linksAcrossBlocks(const QString& text, qsizetype from) {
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

// The lines each top-level node was parsed from. cmark-gfm misreports some. Its tables: when a
// delimiter row takes the last line of a paragraph as the table's header, the lines left over
// become a new paragraph without any position, and the table (its header row too) keeps the
// paragraph's first line. The header is the line right above the delimiter row, and every row
// after it is one line, so the table's own first line follows from its last. A growing text is
// parsed again from a block's first line, so these must be right.
std::vector<MarkdownIncrementalParser::LineSpan>
MarkdownIncrementalParser::topLevelLines(cmark_node* document) {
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

std::optional<MarkdownIncrementalParser::Change> MarkdownIncrementalParser::setText(const QString& raw) {
    const QString text = normalizedNewlines(raw);
    if (text == m_text && !m_blocks.isEmpty()) {
        return std::nullopt;
    }
    const bool grows = !m_blocks.isEmpty() && text.startsWith(m_text);
    const qsizetype before = m_text.size();
    m_text = text;
    return reparse(grows, before);
}

std::optional<MarkdownIncrementalParser::Change> MarkdownIncrementalParser::appendText(const QString& more) {
    if (m_blocks.isEmpty()) {
        return setText(m_text + more);
    }
    if (more.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype before = m_text.size();
    m_text += normalizedNewlines(more);
    return reparse(true, before);
}

std::optional<MarkdownIncrementalParser::Change> MarkdownIncrementalParser::reparse(bool grows, qsizetype before) {
    const QString& text = m_text;
    if (!m_wholeText || !grows) {
        // Only the new end can introduce a cross-reference when the text grows. A new text too
        // long to be parsed is refused whole, links or not: megabytes need not be searched.
        m_wholeText = (grows || text.size() <= MarkdownParser::kMaxBytes) &&
                      linksAcrossBlocks(text, grows ? before : 0);
    }
    const bool incremental = grows && !m_wholeText;
    // The last block grows; the one before it may still change too: a table whose next
    // row is only "|" so far looks finished until the row is complete.
    qsizetype keep = incremental ? std::max<qsizetype>(0, m_blocks.size() - 2) : 0;
    while (keep > 0 && m_blocks[keep].continuesParagraph) {
        --keep;
    }
    if (incremental && isPlain(m_blocks.last())) {
        // Text shown as it is was refused from its first stretch on: parsed again from there, it
        // is refused again and cut the same way, and only its last stretch changes.
        keep = m_blocks.size() - 1;
        while (keep > 0 && isPlain(m_blocks[keep - 1])) {
            --keep;
        }
    }
    const qsizetype parseFrom = incremental ? m_blocks[keep].offset : 0;
    const int lineBase = incremental ? m_blocks[keep].startLine - 1 : 0;

    const QString part = text.mid(parseFrom);
    Change change;
    // A UTF-16 unit is at least one byte of UTF-8: megabytes need no conversion to be refused.
    if (part.size() <= MarkdownParser::kMaxBytes) {
        change.tree = MarkdownParser::parse(part.toUtf8());
    }
    const MarkdownTree& tree = change.tree;

    std::vector<Fresh> fresh;
    if (!tree) {
        // Refused or too slow to parse: the text as it is, still readable and selectable.
        int line = lineBase + 1;
        for (qsizetype at = 0; at < part.size();) {
            const qsizetype end = plainStretchEnd(part, at);
            Fresh f;
            f.block.kind = QStringLiteral("plain");
            f.block.source = part.mid(at, end - at);
            f.block.offset = parseFrom + at;
            f.block.startLine = line;
            line += lineBreaks(f.block.source);
            fresh.push_back(std::move(f));
            at = end;
        }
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
    for (Fresh& f : fresh) {
        if (f.node) {
            f.block.kind += QLatin1Char('#') + QString::number(parsedShape(f.node), 16);
        }
        if (f.node && cmark_node_get_type(f.node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
            f.footnoteNumber = ++footnotes;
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
        return std::nullopt;
    }
    m_blocks.resize(first);
    change.first = first;
    for (size_t i = size_t(first - keep); i < fresh.size(); ++i) {
        m_blocks.append(fresh[i].block);
        change.fresh.push_back(std::move(fresh[i]));
    }
    return change;
}

} // namespace quelm
