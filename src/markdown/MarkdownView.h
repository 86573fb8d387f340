#pragma once

#include "markdown/MarkdownBlockBuilder.h"
#include "markdown/MarkdownIncrementalParser.h"
#include "markdown/MarkdownItemWidgets.h"

#include <QList>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QWidget>

#include <deque>
#include <vector>

namespace quelm {

class BackgroundRunLayout;
class MarkdownSelectionSpan;
class MarkdownTextView;
class MediaLoader;

// One run of answer Markdown as a column of items: a text view per run of text blocks (its one
// document holds the headings, paragraphs, lists, quotes, tables and rules of the run), a code
// block widget per fenced code block and an image widget per block image.
//
// The incremental parser tells which top-level blocks are built again when the text changes (an
// answer streaming in: only its last ones). The tail of the run's document is removed from where
// the first of them began and built again, in one edit, so the document lays out just that range.
// Blocks before them keep their text, widgets and layout.
//
// Heights follow the width: the column is laid out at the width it gets; each text run keeps its
// height per width and is measured again when the width or its content changes.
class MarkdownView : public QWidget {
    Q_OBJECT
    // For tools that look at the widgets by name (the state trace).
    Q_PROPERTY(bool settling READ isSettling)
public:
    // media: fetches the images of the text.
    explicit MarkdownView(MediaLoader& media, QWidget* parent = nullptr);
    ~MarkdownView() override;

    // Text that grows what is shown by more than a slice is shown a slice per turn of the
    // event loop (an answer streaming in faster than it can be laid out): the window keeps
    // repainting meanwhile. A streaming answer's first text is shown so too. Any other first
    // text longer than a slice (a long answer of an opened conversation) is built a slice per
    // turn too, but out of sight: it is shown once whole, never half-built. So is one too long
    // to be parsed, shown as plain text.
    void setMarkdown(const QString& text, bool streaming = false);
    // What is shown so far (a text too long to be parsed: all of it, at once).
    QString markdown() const { return m_plainToSplit.isNull() ? m_parser.text() : m_plainToSplit; }
    // A long first text is still being built out of sight.
    bool isSettling() const { return m_settling; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int blockCount() const { return int(m_blocks.size()); }
    // How many blocks were (re)built since creation: streaming should add about one per update.
    int buildCount() const { return m_buildCount; }
    // The pieces a top-level block is shown as: a range of a run's text, a code block or an image.
    int pieceCount(int block) const;
    MarkdownPiece::Kind pieceKind(int block, int piece) const;
    // The MarkdownTextView of the piece's run, its MarkdownCodeBlock or its MediaImageView.
    QWidget* pieceWidget(int block, int piece) const;
    // A text piece's text, without the line breaks around it.
    QString pieceText(int block, int piece) const;
    // Every widget of the column, top to bottom.
    QList<QWidget*> itemWidgets() const;
    // How many text documents the column holds.
    int textRunCount() const;
    // The views of the column's text (runs and code blocks) top to bottom: a drag selects
    // through them and a copy takes all they hold selected.
    QList<MarkdownTextView*> textViews() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        MarkdownPiece::Kind kind = MarkdownPiece::Kind::Text;
        QWidget* widget = nullptr;
        int indent = 0;
        QList<int> quoteBars;
    };
    struct PieceRef {
        MarkdownPiece::Kind kind = MarkdownPiece::Kind::Text;
        int item = 0;
        int from = 0;
        int to = 0;
    };
    // What a top-level block was built into; the parser keeps what it was parsed from.
    struct Block {
        std::vector<PieceRef> pieces;
        // Where the block began: its first item, and when that is text, the position in the
        // run's document and the formats of the document's last block before the block was
        // added (removing the block restores them).
        int firstItem = 0;
        bool startsInText = false;
        int textFrom = 0;
        QTextBlockFormat lastBlockFormat;
        QTextCharFormat lastCharFormat;
    };

    MarkdownTextView* textView(int item) const;
    QTextDocument* runDocument() const;
    void truncate(qsizetype block);
    void markChanged(QWidget* run, int from);
    void removeItem(int item);
    void append(Block& block, std::vector<MarkdownPiece> pieces, QTextDocument* run);
    int itemHeight(const Item& item, int width) const;
    // The text runs not yet laid out at the width, each with its document's text width; with a
    // budget, about that many characters of them; with a count of items, only among those.
    std::vector<std::pair<QTextDocument*, qreal>> runsToLayOut(int width, qsizetype budget = 0,
                                                               int items = -1) const;
    // Lays out the text runs not yet laid out at the width, side by side when there is much.
    void layOutRuns(int width) const;
    // Lays out a share of the runs of a text built out of sight on other threads, and takes the
    // next settling step once they are done. Whether there was any left to lay out.
    bool layOutAside(int width, int items = -1);
    // Waits for the runs being laid out aside when one of them is among the items from
    // `fromItem` on: their documents are about to be touched.
    void finishLayingOutAside(int fromItem) const;
    // The width a text built out of sight is laid out at (0: none given yet).
    int settleWidth() const;
    void contentChanged(int fromItem);
    // Places the items from `fromItem` on; those before it keep their places.
    void layoutItems(int fromItem = 0);

    // Shows text appended to what is shown: a slice now, the rest a slice per turn. ahead: the
    // text is the rest kept from before.
    void grow(QStringView more, bool ahead = false);
    // Builds the blocks a change built again: all of them, or while a long text is built out
    // of sight, a share now and the rest a share per turn.
    void showChange(std::optional<MarkdownIncrementalParser::Change> change);
    // Builds about `budget` characters of the blocks waiting (0: all of them). `edit` holds the
    // edit of a run the change truncated; `firstItem`: the first item the change touched.
    void buildWaiting(qsizetype budget, QTextCursor edit = {}, int firstItem = -1);
    void postSettleStep();
    void endSettling();

    MarkdownSelectionSpan* m_selection;
    // Code block and image widgets, and those of removed items until the rebuild takes them again.
    MarkdownItemWidgets m_itemWidgets;
    // The text set after what is shown while a slice of it is shown, and how much of it has
    // been shown since; empty once caught up.
    QString m_ahead;
    qsizetype m_aheadAt = 0;
    bool m_nextSlicePosted = false;
    // Building a long first text: its items stay hidden until all of it is in.
    bool m_settling = false;
    bool m_settleStepPosted = false;
    // A first text too long to be parsed, split into its stretches on the next turn: the split
    // copies all of it, milliseconds of a screen's making for a few megabytes.
    QString m_plainToSplit;
    // The width its column asked for meanwhile, before it was given one.
    mutable int m_settleWidth = 0;
    // Runs of it being laid out on other threads meanwhile.
    BackgroundRunLayout* m_aside;
    // A block of the parser not built yet, with the tree that holds its node.
    struct Waiting {
        MarkdownTree tree;
        MarkdownIncrementalParser::Fresh fresh;
    };
    MarkdownIncrementalParser m_parser;
    QList<Block> m_blocks; // the parser's blocks as built; those after them wait in m_waiting
    std::deque<Waiting> m_waiting;
    std::vector<Item> m_items;
    QHash<QWidget*, int> m_changedRuns; // text runs the rebuild wrote into, from which position
    int m_buildCount = 0;
};

} // namespace quelm
