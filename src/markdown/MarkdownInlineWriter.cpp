/*
 * Writes the inline children of a cmark-gfm node into a QTextDocument through a cursor and turns
 * each inline kind into character formatting. write recurses into emphasis, strong, links,
 * strikethrough and other containers. Each level copies the parent's format and adds one property,
 * so nested styles combine. Text, inline HTML and breaks collect into one run, which is inserted
 * only when a node needing other handling appears or the children end. plainText flattens a
 * subtree into a string, and write uses it for image descriptions.
 */
#include "markdown/MarkdownInlineWriter.h"

#include "ui/Style.h"

#include <QTextCursor>

#include <cmark-gfm.h>

#include <cstring>

namespace quelm {

namespace {

// A null literal, URL or title becomes an empty string rather than a crash in fromUtf8.
QString inlineText(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

MarkdownInlineWriter::MarkdownInlineWriter(const ChatMarkdownTheme& theme)
    : m_theme(theme) {
    const QFont mono = Style::monoFont(m_theme.textPx);
    // Falls back to the single family when the font reports no family list, so setFontFamilies
    // never receives an empty list.
    m_monoFamilies = mono.families().isEmpty() ? QStringList{mono.family()} : mono.families();
}

// Both kinds of line break become a space and other containers are flattened recursively, so an
// image description "a *b*" yields "a b".
QString MarkdownInlineWriter::plainText(cmark_node* node) {
    QString out;
    for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            out += inlineText(cmark_node_get_literal(c));
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += QLatin1Char(' ');
            break;
        default:
            out += plainText(c);
        }
    }
    return out;
}

void MarkdownInlineWriter::write(QTextCursor& cursor, cmark_node* parent,
                                 const QTextCharFormat& format) const {
    // Text nodes in a row (the parser splits text at punctuation and line ends) go in as one
    // insertion: each insertion costs a format lookup and a document edit.
    QString run;
    const auto flushRun = [&] {
        if (!run.isEmpty()) {
            cursor.insertText(run, format);
            run.clear();
        }
    };
    for (cmark_node* c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        // continue skips the flush, so adjacent text nodes merge. The nodes "foo", "!", a soft
        // break and "bar" go in as one insertion, "foo! bar".
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            run += inlineText(cmark_node_get_literal(c));
            continue;
        case CMARK_NODE_SOFTBREAK:
            run += QLatin1Char(' ');
            continue;
        case CMARK_NODE_LINEBREAK:
            // A line separator breaks the line inside the same text block instead of starting a
            // new paragraph.
            run += QChar::LineSeparator;
            continue;
        default:
            break;
        }
        // The pending run must go in before any other node so the document keeps source order.
        flushRun();
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_CODE: {
            // The monospaced face at a size relative to the text around it; weight, slant and
            // lines stay those of the text.
            QTextCharFormat f = format;
            // Inline code scales from the surrounding size when one is set, such as a heading's.
            // 20 px with a scale of 0.9 gives 18; without a set size, theme.textPx is the base.
            const qreal px = format.hasProperty(QTextFormat::FontPixelSize)
                                 ? format.intProperty(QTextFormat::FontPixelSize)
                                 : m_theme.textPx;
            f.setFontFamilies(m_monoFamilies);
            f.setFontStyleHint(QFont::Monospace);
            f.setProperty(QTextFormat::FontPixelSize, qRound(px * m_theme.inlineCodeScale));
            f.setBackground(m_theme.inlineCodeBackground);
            cursor.insertText(inlineText(cmark_node_get_literal(c)), f);
            break;
        }
        case CMARK_NODE_EMPH: {
            QTextCharFormat f = format;
            f.setFontItalic(true);
            write(cursor, c, f);
            break;
        }
        case CMARK_NODE_STRONG: {
            QTextCharFormat f = format;
            f.setFontWeight(m_theme.strongWeight);
            write(cursor, c, f);
            break;
        }
        case CMARK_NODE_LINK: {
            QTextCharFormat f = format;
            f.setAnchor(true);
            f.setAnchorHref(inlineText(cmark_node_get_url(c)));
            f.setForeground(m_theme.link);
            const QString title = inlineText(cmark_node_get_title(c));
            // The tooltip shows the link's title, or its URL when there is no title.
            f.setToolTip(title.isEmpty() ? inlineText(cmark_node_get_url(c)) : title);
            write(cursor, c, f);
            break;
        }
        case CMARK_NODE_IMAGE: {
            // Images inside a line of text are not fetched; their description stands in.
            QTextCharFormat f = format;
            f.setForeground(Style::secondary());
            const QString alt = plainText(c);
            // When the image has no description, its URL is shown instead.
            cursor.insertText(alt.isEmpty() ? inlineText(cmark_node_get_url(c)) : alt, f);
            break;
        }
        case CMARK_NODE_FOOTNOTE_REFERENCE: {
            QTextCharFormat f = format;
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            f.setForeground(m_theme.link);
            cursor.insertText(inlineText(cmark_node_get_literal(c)), f);
            break;
        }
        default:
            // Strikethrough is an extension node without a core type constant, so it is matched by
            // its type name.
            if (std::strcmp(cmark_node_get_type_string(c), "strikethrough") == 0) {
                QTextCharFormat f = format;
                f.setFontStrikeOut(true);
                write(cursor, c, f);
            } else if (cmark_node_first_child(c)) {
                write(cursor, c, format);
            } else {
                // Leaf nodes of other kinds insert their literal, if they have one, in the
                // inherited format.
                cursor.insertText(inlineText(cmark_node_get_literal(c)), format);
            }
        }
    }
    // Flushes text that trails the last non-text child.
    flushRun();
}

} // namespace quelm
