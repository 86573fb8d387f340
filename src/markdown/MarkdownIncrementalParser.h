#pragma once

#include "markdown/MarkdownParser.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

struct cmark_node;

namespace quelm {

// Which top-level blocks of a Markdown text are parsed and built again when the text changes.
// It keeps what each block of the last text parsed into; the view keeps what it was built into.
//
// When the text grows at its end (an answer streaming in) only the last two top-level blocks are
// parsed again, and of those only the ones that parsed into something else are built again.
// Footnotes and link reference definitions tie blocks together across the text, so a text using
// them, and any change other than growth, is parsed as a whole; the blocks before the first one
// that differs still stay.
//
// Text the parser refuses (too long, or too slow to parse) is shown as it is, in blocks of at
// most kPlainBlockCharacters: megabytes of it are built and laid out a block at a time, and
// as such text grows only its last block is built again.
class MarkdownIncrementalParser {
public:
    static constexpr qsizetype kPlainBlockCharacters = 16 * 1024;

    // A top-level block as it was parsed.
    struct Block {
        // Its node type and fence info, a hash of what it parsed into and its footnote number:
        // the block is kept only when this and its source are the same.
        QString kind;
        QString source;
        qsizetype offset = 0; // where the block starts in the text
        int startLine = 1;    // 1-based line of that start
        // A table whose header line was the last line of the paragraph before it: the text is
        // never parsed again from its first line alone (that line may read differently there).
        bool continuesParagraph = false;
    };
    // A block to build.
    struct Fresh {
        Block block;
        // Its parsed node in the change's tree; null when the parse was refused or too slow, and
        // the block is (a stretch of) the text as it is.
        cmark_node* node = nullptr;
        int footnoteNumber = 0; // a footnote definition's place among the notes, else 0
    };
    struct Change {
        MarkdownTree tree;        // holds the nodes of the fresh blocks
        qsizetype first = 0;      // the blocks before this one stay as they are
        std::vector<Fresh> fresh; // the blocks from `first` on, in order
    };

    // Takes the new text (any line endings) and tells which blocks change: none when it shows as
    // it did.
    std::optional<Change> setText(const QString& text);
    // The same as setText(text() + more), without copying the text there was: an answer that
    // streams in grows by its new end only. A piece ending in "\r" ends its line there (the
    // caller appends only after a line ending it has seen whole).
    std::optional<Change> appendText(const QString& more);
    const QString& text() const { return m_text; }

    qsizetype blockCount() const { return m_blocks.size(); }
    const Block& block(qsizetype index) const { return m_blocks[index]; }

    // Lines of a top-level block, 1-based and inclusive, as far as the parser tells them.
    struct LineSpan {
        int start = 0;
        int end = 0;
        bool continuesParagraph = false;
    };
    // The lines each top-level node of the document was parsed from.
    static std::vector<LineSpan> topLevelLines(cmark_node* document);
    // Whether the text from `from` on brings in a footnote or a link reference definition.
    static bool linksAcrossBlocks(const QString& text, qsizetype from);
    // Whether a block is text shown as it is.
    static bool isPlain(const Block& block);

private:
    // Parses again what changed once m_text holds the new text; `before`: the length of the text
    // before, whose start it still holds when it grew.
    std::optional<Change> reparse(bool grows, qsizetype before);

    QString m_text;
    QList<Block> m_blocks;
    bool m_wholeText = false; // footnotes or link definitions: blocks depend on each other
};

} // namespace quelm
