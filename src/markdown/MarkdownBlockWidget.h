#pragma once

#include "markdown/MarkdownBlockBuilder.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace quelm {

class MediaLoader;

// The widgets of one top-level Markdown block. New pieces update the existing widgets in
// place where the kind matches (a growing code block keeps its box, an image with the same
// source is not fetched again).
class MarkdownBlockWidget : public QWidget {
    Q_OBJECT
public:
    // media: fetches the block's images.
    explicit MarkdownBlockWidget(MediaLoader& media, QWidget* parent = nullptr);

    // widthHint: the width the block will get, when known (new text is laid out at it).
    void setPieces(std::vector<MarkdownPiece> pieces, int widthHint = 0);

    int pieceCount() const { return int(m_entries.size()); }
    MarkdownPiece::Kind pieceKind(int index) const { return m_entries[size_t(index)].kind; }
    // The MarkdownTextView, MarkdownCodeBlock or MediaImageView of a piece.
    QWidget* pieceWidget(int index) const { return m_entries[size_t(index)].content; }

private:
    struct Entry {
        MarkdownPiece::Kind kind;
        class PieceFrame* frame;
        QWidget* content;
    };

    MediaLoader& m_media;
    QVBoxLayout* m_layout;
    std::vector<Entry> m_entries;
};

} // namespace quelm
