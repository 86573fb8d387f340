/*
 * Turns a list of parsed Markdown pieces into a column of child widgets and reuses the widgets
 * already there. setPieces walks the pieces beside m_entries in order. Where the kind at a
 * position matches, the existing content widget gets the new data; where it does not, every widget
 * from that position on is deleted and built again. Each content widget sits in a PieceFrame,
 * which indents it and paints quote bars at the given x offsets. Entries, frames in the layout and
 * pieces share one order, so an entry's index is its piece's index.
 */
#include "markdown/MarkdownBlockWidget.h"

#include "markdown/ChatMarkdownTheme.h"
#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownTextView.h"
#include "media/MediaImageView.h"

#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quelm {

// Places a piece at its nesting offset and draws the bars of the quotes around it.
class PieceFrame : public QWidget {
public:
    explicit PieceFrame(QWidget* content, QWidget* parent)
        : QWidget(parent) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addWidget(content);
    }

    // Returns early when neither indent nor bars changed, so a streaming update of the same piece
    // neither relayouts nor repaints the frame.
    void setPlacement(int indent, const QList<int>& bars) {
        if (indent == m_indent && bars == m_bars) {
            return;
        }
        m_indent = indent;
        m_bars = bars;
        // The indent becomes the left margin, so the content starts to the right of the bars. The
        // bar x values are in frame coordinates and do not move with the margin.
        m_layout->setContentsMargins(indent, 0, 0, 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_bars.isEmpty()) {
            return;
        }
        const ChatMarkdownTheme& theme = chatMarkdownTheme();
        QPainter p(this);
        for (int x : m_bars) {
            p.fillRect(QRectF(x, 0, theme.quoteBarWidth, height()), theme.quoteBar);
        }
    }

private:
    QVBoxLayout* m_layout;
    int m_indent = 0;
    QList<int> m_bars;
};

MarkdownBlockWidget::MarkdownBlockWidget(MediaLoader& media, QWidget* parent)
    : QWidget(parent)
    , m_media(media) {
    setObjectName(QStringLiteral("markdownBlock"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(chatMarkdownTheme().blockSpacing);
}

void MarkdownBlockWidget::setPieces(std::vector<MarkdownPiece> pieces, int widthHint) {
    // Once the block is shown with a real width, that width wins over the caller's hint, because
    // it is the width new text will actually be laid out at.
    if (width() > 0 && testAttribute(Qt::WA_WState_Visible)) {
        widthHint = width();
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        MarkdownPiece& piece = pieces[i];
        // Truncating at the first mismatch keeps entries in piece order. For example, old kinds
        // Text, Code, Text and new kinds Text, Image mismatch at 1, so entries shrink to 1 and an
        // Image is built there.
        if (i < m_entries.size() && m_entries[i].kind != piece.kind) {
            // A different kind at this place: the old widgets from here on go.
            for (size_t j = i; j < m_entries.size(); ++j) {
                // Deleting the frame also deletes its content, which the frame's layout made a
                // child of the frame.
                delete m_entries[j].frame;
            }
            m_entries.resize(i);
        }
        if (i == m_entries.size()) {
            QWidget* content = nullptr;
            switch (piece.kind) {
            case MarkdownPiece::Kind::Text: {
                auto* text = new MarkdownTextView();
                if (widthHint > 0) {
                    // New text is laid out at the width left after the indent. A hint of 600 with
                    // indent 24 gives 576.
                    text->setWidthHint(widthHint - piece.indent);
                }
                content = text;
                break;
            }
            case MarkdownPiece::Kind::Code:
                content = new MarkdownCodeBlock();
                break;
            case MarkdownPiece::Kind::Image:
                content = new MediaImageView(m_media, QUrl(piece.imageSource));
                break;
            }
            auto* frame = new PieceFrame(content, this);
            m_layout->addWidget(frame);
            m_entries.push_back({piece.kind, frame, content});
        }
        Entry& entry = m_entries[i];
        // Placement is set on reused frames too, because a kept piece can move into or out of a
        // quote.
        entry.frame->setPlacement(piece.indent, piece.quoteBars);
        switch (piece.kind) {
        case MarkdownPiece::Kind::Text:
            // The static casts hold because the truncation above guarantees entry.kind equals
            // piece.kind here.
            static_cast<MarkdownTextView*>(entry.content)->setContent(std::move(piece.document));
            break;
        case MarkdownPiece::Kind::Code:
            static_cast<MarkdownCodeBlock*>(entry.content)->setCode(piece.code, piece.language);
            break;
        case MarkdownPiece::Kind::Image: {
            auto* image = static_cast<MediaImageView*>(entry.content);
            image->setRawURL(QUrl(piece.imageSource));
            image->setAccessibleDescription(piece.imageAlt);
            break;
        }
        }
    }
    // Deletes entries past the new piece count. With 5 entries and 3 pieces, entries 3 and 4 go
    // and the vector shrinks to 3.
    for (size_t j = pieces.size(); j < m_entries.size(); ++j) {
        delete m_entries[j].frame;
    }
    m_entries.resize(std::min(m_entries.size(), pieces.size()));
}

} // namespace quelm
