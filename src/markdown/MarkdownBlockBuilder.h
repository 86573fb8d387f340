#pragma once

#include "markdown/ChatMarkdownTheme.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <memory>
#include <vector>

class QTextDocument;
class QTextTable;
struct cmark_node;

namespace quelm {

// One visual piece of a top-level Markdown block: rich text, a fenced code block or an
// image that stands as a block of its own. A list or quote holding code or images is cut
// into several pieces; their left offsets and quote bars keep the nesting visible.
struct MarkdownPiece {
    enum class Kind { Text, Code, Image };

    Kind kind = Kind::Text;
    std::unique_ptr<QTextDocument> document; // Text
    QString code;                            // Code: the code text, without the final newline
    QString language;                        // Code: the fence's language, trimmed
    QString imageSource;                     // Image: the destination as written
    QString imageAlt;                        // Image
    int indent = 0;                          // left offset of the content in px
    QList<int> quoteBars;                    // x of each enclosing quote's bar
};

// Builds the pieces of one top-level block from the cmark-gfm tree, with cursor and formats:
// answer text is data and never becomes markup.
class MarkdownBlockBuilder {
public:
    explicit MarkdownBlockBuilder(const ChatMarkdownTheme& theme = chatMarkdownTheme());
    ~MarkdownBlockBuilder();

    std::vector<MarkdownPiece> build(cmark_node* block);
    // The number a footnote definition built next shows (its place among the notes).
    void setFootnoteNumber(int number) { m_footnoteNumber = number; }

    // Plain text in the base style (the fallback when parsing is refused).
    static std::unique_ptr<QTextDocument> plainDocument(const QString& text,
                                                        const ChatMarkdownTheme& theme = chatMarkdownTheme());

    // A paragraph holding nothing but one image.
    static bool isBlockImage(cmark_node* paragraph);

private:
    struct Frame {
        bool isQuote = false;
        int markerWidth = 0;         // lists
        QTextTable* table = nullptr; // lists: the table of the current document, if any
    };

    // A new document; list levels below reopenUntil are reopened as tables.
    void startDocument(size_t reopenUntil);
    void flushDocument();
    void ensureDocument();
    void emitPiece(MarkdownPiece piece, bool full);
    int offsetUpTo(qsizetype frameCount, QList<int>* bars) const;
    qsizetype innermostQuote() const;

    void blockNode(cmark_node* node);
    void paragraph(cmark_node* node);
    void heading(cmark_node* node);
    void list(cmark_node* node);
    void item(cmark_node* node, const QString& marker);
    void codeBlock(cmark_node* node);
    void quote(cmark_node* node);
    void table(cmark_node* node);
    void thematicBreak();
    void literalBlock(const QString& text);
    void footnoteDefinition(cmark_node* node);
    void blockImage(cmark_node* paragraph);

    void beginBlock(QTextBlockFormat format, const QTextCharFormat& charFormat);
    void inlines(cmark_node* parent, QTextCharFormat format);
    void insert(const QString& text, const QTextCharFormat& format);
    void openListRow(Frame& frame, const QString& marker);
    void closeFreshBlock();

    QTextCharFormat baseFormat() const;

    const ChatMarkdownTheme& m_theme;
    std::vector<MarkdownPiece> m_pieces;
    std::unique_ptr<QTextDocument> m_doc;
    QTextCursor m_cursor;
    bool m_fresh = true; // the cursor's block is empty and unused
    bool m_firstInContainer = true;
    std::vector<Frame> m_frames;
    int m_footnoteNumber = 1;
};

} // namespace quelm
