/*
 * Hands out code block and image widgets for a Markdown column, preferring ones a rebuild set
 * aside over new ones. During a rebuild, keepSpare collects the widgets of removed items,
 * codeWidget and imageWidget take from those lists first, and deleteSpares then deletes whatever
 * was not taken. New code blocks join the selection span once, when they are made.
 */
#include "markdown/MarkdownItemWidgets.h"

#include "markdown/MarkdownCodeBlock.h"
#include "markdown/MarkdownSelectionSpan.h"
#include "markdown/ToolCodeBlock.h"
#include "media/MediaImageView.h"

#include <QUrl>

#include <algorithm>

namespace quelm {

MarkdownItemWidgets::MarkdownItemWidgets(MediaLoader& media, MarkdownSelectionSpan* selection,
                                         QWidget* parent)
    : m_media(media)
    , m_selection(selection)
    , m_parent(parent) {}

QWidget* MarkdownItemWidgets::codeWidget(const MarkdownPiece& piece) {
    MarkdownCodeBlock* code = nullptr;
    // Spare code blocks are reused in the order they were kept, front first.
    if (!m_spareCode.empty()) {
        code = static_cast<MarkdownCodeBlock*>(m_spareCode.front());
        m_spareCode.erase(m_spareCode.begin());
    } else {
        code = new MarkdownCodeBlock(m_parent);
        // Only a new block is watched; a reused one was already watched when it was made.
        m_selection->watch(code->codeBlock()->textView());
    }
    code->setCode(piece.code, piece.language);
    return code;
}

QWidget* MarkdownItemWidgets::imageWidget(const MarkdownPiece& piece) {
    const QUrl source(piece.imageSource);
    MediaImageView* image = nullptr;
    // The same picture keeps its widget, so it is not fetched again.
    auto same = std::find_if(m_spareImages.begin(), m_spareImages.end(),
                             [&](QWidget* w) { return static_cast<MediaImageView*>(w)->rawURL() == source; });
    // When no spare shows this picture, any spare image is reused with the new source rather than
    // building a widget.
    if (same == m_spareImages.end() && !m_spareImages.empty()) {
        same = m_spareImages.begin();
    }
    if (same != m_spareImages.end()) {
        image = static_cast<MediaImageView*>(*same);
        m_spareImages.erase(same);
        image->setRawURL(source);
    } else {
        image = new MediaImageView(m_media, source, m_parent);
    }
    image->setAccessibleDescription(piece.imageAlt);
    return image;
}

void MarkdownItemWidgets::keepSpare(MarkdownPiece::Kind kind, QWidget* widget) {
    switch (kind) {
    case MarkdownPiece::Kind::Text:
        // Deleted once the rebuild is over: its document may still be in the edit.
        m_spareText.push_back(widget);
        break;
    case MarkdownPiece::Kind::Code:
        m_spareCode.push_back(widget);
        break;
    case MarkdownPiece::Kind::Image:
        m_spareImages.push_back(widget);
        break;
    }
}

void MarkdownItemWidgets::deleteSpares() {
    for (auto* spares : {&m_spareText, &m_spareCode, &m_spareImages}) {
        qDeleteAll(*spares);
        spares->clear();
    }
}

} // namespace quelm
