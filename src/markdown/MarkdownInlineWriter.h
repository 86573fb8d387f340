#pragma once

#include "markdown/ChatMarkdownTheme.h"

#include <QString>
#include <QStringList>
#include <QTextCharFormat>

class QTextCursor;
struct cmark_node;

namespace quelm {

// Writes the inline content of a block (text, emphasis, code spans, links, images in a line,
// footnote references) at a cursor, each in the block's format with its own changes on top.
// Answer text is data: it goes in as text with formats, never as markup.
class MarkdownInlineWriter {
public:
    explicit MarkdownInlineWriter(const ChatMarkdownTheme& theme);

    void write(QTextCursor& cursor, cmark_node* parent, const QTextCharFormat& format) const;

    // The text of a node's inlines without their formatting (an image's description).
    static QString plainText(cmark_node* node);

private:
    const ChatMarkdownTheme& m_theme;
    QStringList m_monoFamilies;
};

} // namespace quelm
