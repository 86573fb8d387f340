#pragma once

#include "markdown/MarkdownBlockBuilder.h"

#include <vector>

class QWidget;

namespace quelm {

class MarkdownSelectionSpan;
class MediaLoader;

// The code block and image widgets of a Markdown column, and the widgets of the items a rebuild
// removed: kept until it is over, since it usually takes them back (a growing code block, an
// image whose load must not restart); those it did not take are deleted then.
class MarkdownItemWidgets {
public:
    // media: fetches the images; selection: watches the code blocks' text; parent: the column.
    MarkdownItemWidgets(MediaLoader& media, MarkdownSelectionSpan* selection, QWidget* parent);
    MarkdownItemWidgets(const MarkdownItemWidgets&) = delete;
    MarkdownItemWidgets& operator=(const MarkdownItemWidgets&) = delete;

    // A spare code block or a new one, showing the piece's code.
    QWidget* codeWidget(const MarkdownPiece& piece);
    // A spare image widget (one of the same picture first) or a new one, showing the piece's.
    QWidget* imageWidget(const MarkdownPiece& piece);
    // The widget of an item the rebuild removed, to be taken again or deleted once it is over.
    void keepSpare(MarkdownPiece::Kind kind, QWidget* widget);
    // The rebuild is over: the spares it did not take are deleted.
    void deleteSpares();

private:
    MediaLoader& m_media;
    MarkdownSelectionSpan* m_selection;
    QWidget* m_parent;
    std::vector<QWidget*> m_spareText;
    std::vector<QWidget*> m_spareCode;
    std::vector<QWidget*> m_spareImages;
};

} // namespace quelm
