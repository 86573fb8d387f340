#pragma once

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownInlineWriter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFormat>

#include <memory>
#include <vector>

class QTextDocument;
class QTextFrame;
struct cmark_node;

namespace quelm {

// One visual piece of a top-level Markdown block: rich text, a fenced code block or an image
// that stands as a block of its own. Text goes into a document shared with the text blocks
// around it (headings, paragraphs, lists, quotes, tables and rules all live in it); only code
// blocks and images cut it. A list or quote holding code or images is cut there: the piece gets
// the offset of its depth and the quote bars around it, and the text after it goes on in a new
// document at the same depth.
struct MarkdownPiece {
    enum class Kind { Text, Code, Image };

    Kind kind = Kind::Text;
    // Text: the document the text went into and its range there. A document the builder
    // started is handed over in ownDocument; text that continued the caller's run has none.
    QTextDocument* document = nullptr;
    std::unique_ptr<QTextDocument> ownDocument;
    int from = 0;
    int to = 0;
    QString code;         // Code: the code text, without the final newline
    QString language;     // Code: the fence's language, trimmed
    QString imageSource;  // Image: the destination as written
    QString imageAlt;     // Image
    int indent = 0;       // Code, Image: left offset of the content in px
    QList<int> quoteBars; // Code, Image: x of each enclosing quote's bar
};

// Builds the pieces of top-level blocks from the cmark-gfm tree, with cursor and formats:
// answer text is data and never becomes markup.
class MarkdownBlockBuilder {
public:
    // Frames carrying this property are quotes; its value is the x of the bar in the frame.
    static constexpr int kQuoteBarProperty = QTextFormat::UserProperty + 1;

    explicit MarkdownBlockBuilder(const ChatMarkdownTheme& theme = chatMarkdownTheme());
    ~MarkdownBlockBuilder();

    // run: the document of the text run the block follows, or null when the block follows a
    // code block, an image or nothing. Text the block starts with is appended to it.
    std::vector<MarkdownPiece> build(cmark_node* block, QTextDocument* run = nullptr);
    // Plain text in the base style, one paragraph per line (the fallback when parsing is
    // refused).
    std::vector<MarkdownPiece> buildPlain(const QString& text, QTextDocument* run = nullptr);
    // The number a footnote definition built next shows (its place among the notes).
    void setFootnoteNumber(int number) { m_footnoteNumber = number; }

    // An empty document set up for answer text.
    static std::unique_ptr<QTextDocument> newDocument();

    // A paragraph holding nothing but one image.
    static bool isBlockImage(cmark_node* paragraph);

private:
    struct Frame {
        bool isQuote = false;
        int markerWidth = 0;         // lists: room for the markers
        QTextFrame* frame = nullptr; // quotes: the frame in the current document, if any
    };

    void start(QTextDocument* run);
    void ensureDocument();
    void beginEdit();
    void flushDocument();
    void emitPiece(MarkdownPiece piece);
    void openQuoteFrame(size_t level);
    void prepareFrameInsert();
    int listOffset(size_t from, size_t to) const;
    int contentOffset() const;
    int fullOffset(QList<int>* bars) const;
    size_t innermostQuoteEnd() const;

    void blockNode(cmark_node* node);
    void paragraph(cmark_node* node);
    void heading(cmark_node* node);
    void list(cmark_node* node);
    void codeBlock(cmark_node* node);
    void quote(cmark_node* node);
    void table(cmark_node* node);
    void thematicBreak();
    void literalBlock(const QString& text);
    void footnoteDefinition(cmark_node* node);
    void blockImage(cmark_node* paragraph);

    qreal takeTopMargin(qreal own);
    void beginBlock(QTextBlockFormat format, const QTextCharFormat& charFormat);
    qreal advance(const QString& marker);
    void placeMarker(QTextBlockFormat& format);
    void flushMarker();
    void insert(const QString& text, const QTextCharFormat& format);
    void closeFreshBlock();

    QTextCharFormat baseFormat() const;

    const ChatMarkdownTheme& m_theme;
    MarkdownInlineWriter m_inlines;
    QFontMetricsF m_metrics; // of the base font: list markers
    QHash<QString, qreal> m_advances;
    QTextCharFormat m_textFormat;
    QTextCharFormat m_quoteFormat;
    std::vector<MarkdownPiece> m_pieces;
    QTextDocument* m_run = nullptr; // the caller's run, until text goes into it
    QTextDocument* m_doc = nullptr;
    std::unique_ptr<QTextDocument> m_ownDoc;
    int m_docStart = 0;
    QTextCursor m_cursor;
    QTextCursor m_edit;  // holds the edit block open while the block is written
    bool m_fresh = true; // the cursor's block is empty and unused
    bool m_firstInContainer = true;
    qreal m_gap = 0;  // extra space above the next element: the gap between top-level blocks
    QString m_marker; // a list item's marker waiting for the item's first line
    qreal m_itemSpacing = 0;
    std::vector<Frame> m_frames;
    int m_footnoteNumber = 1;
};

} // namespace quelm
