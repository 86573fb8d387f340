#include "markdown/MarkdownView.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownBlockBuilder.h"
#include "markdown/MarkdownBlockWidget.h"
#include "markdown/MarkdownParser.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmark-gfm.h>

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
// using them is always parsed as a whole.
bool linksAcrossBlocks(const QString& text, qsizetype from) {
    static const QRegularExpression definition(QStringLiteral("(?m)^ {0,3}\\[[^\\]\\n]+\\]:"));
    return text.indexOf(QLatin1String("[^"), from) >= 0 || definition.match(text, from).hasMatch();
}

// In a text whose blocks refer to each other, what every block's rendering depends on: the
// references and definitions, in order. When it changes every block is built again.
QString crossReferences(const QString& text) {
    static const QRegularExpression refs(QStringLiteral("\\[\\^[^\\]\\s]+\\]|(?m)^ {0,3}\\[[^\\]\\n]+\\]:"));
    QString out;
    auto it = refs.globalMatch(text);
    while (it.hasNext()) {
        out += it.next().captured(0);
    }
    return out;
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
    , m_media(media) {
    setObjectName(QStringLiteral("markdownView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(chatMarkdownTheme().blockSpacing);
}

MarkdownBlockWidget* MarkdownView::blockWidget(int index) const {
    return index >= 0 && index < m_blocks.size() ? m_blocks[index].widget : nullptr;
}

void MarkdownView::setMarkdown(const QString& raw) {
    const QString text = normalizedNewlines(raw);
    if (text == m_text && !m_blocks.isEmpty()) {
        return;
    }
    const bool grows = !m_blocks.isEmpty() && text.startsWith(m_text);
    if (!m_wholeText || !grows) {
        // Only the new end can introduce a cross-reference when the text grows.
        const qsizetype from = grows ? std::max<qsizetype>(0, m_text.size() - 64) : 0;
        m_wholeText = (grows && m_wholeText) || linksAcrossBlocks(text, from);
    }
    const bool incremental = grows && !m_wholeText;
    // The last block grows; the one before it may still change too: a table whose next
    // row is only "|" so far looks finished until the row is complete.
    const qsizetype keep = incremental ? std::max<qsizetype>(0, m_blocks.size() - 2) : 0;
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
        for (cmark_node* n = cmark_node_first_child(tree.get()); n; n = cmark_node_next(n)) {
            Fresh f;
            f.node = n;
            const int start = std::max(1, cmark_node_get_start_line(n));
            const int end = std::max(start, cmark_node_get_end_line(n));
            const qsizetype from = lineOffset(start);
            const qsizetype to = lineOffset(end + 1);
            f.block.kind = kindOf(n);
            f.block.source = part.mid(from, std::max<qsizetype>(0, to - from));
            f.block.offset = parseFrom + from;
            f.block.startLine = lineBase + start;
            fresh.push_back(f);
        }
    }

    const QString context = m_wholeText ? crossReferences(text) : QString();
    // New text is laid out at the width it will get: ours, or that of the nearest ancestor
    // that has been sized when we have not been laid out yet.
    int widthHint = 0;
    for (const QWidget* w = this; w && widthHint <= 0; w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_Resized) || w->isVisible()) {
            widthHint = w->width();
        }
    }
    MarkdownBlockBuilder builder;
    int footnotes = 0;
    const qsizetype total = keep + qsizetype(fresh.size());
    for (qsizetype i = keep; i < total; ++i) {
        Fresh& f = fresh[size_t(i - keep)];
        f.block.kind += context;
        if (f.node && cmark_node_get_type(f.node) == CMARK_NODE_FOOTNOTE_DEFINITION) {
            builder.setFootnoteNumber(++footnotes);
            f.block.kind += QStringLiteral("#%1").arg(footnotes);
        }
        if (i < m_blocks.size() && m_blocks[i].kind == f.block.kind && m_blocks[i].source == f.block.source) {
            m_blocks[i].offset = f.block.offset;
            m_blocks[i].startLine = f.block.startLine;
            continue;
        }
        std::vector<MarkdownPiece> pieces;
        if (f.node) {
            pieces = builder.build(f.node);
        } else {
            MarkdownPiece piece;
            piece.document = MarkdownBlockBuilder::plainDocument(f.block.source);
            pieces.push_back(std::move(piece));
        }
        if (i < m_blocks.size()) {
            f.block.widget = m_blocks[i].widget;
            m_blocks[i] = f.block;
        } else {
            f.block.widget = new MarkdownBlockWidget(m_media, this);
            m_layout->insertWidget(int(i), f.block.widget);
            m_blocks.append(f.block);
        }
        m_blocks[i].widget->setPieces(std::move(pieces), widthHint);
        ++m_buildCount;
    }
    while (m_blocks.size() > total) {
        delete m_blocks.takeLast().widget;
    }
}

} // namespace quelm
