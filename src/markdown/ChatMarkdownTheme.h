#pragma once

#include <QColor>
#include <QFont>

namespace quelm {

// The look of answer Markdown. Built once per process on first use; the elements it does
// not name keep the renderer's plain defaults.
struct ChatMarkdownTheme {
    struct Heading {
        qreal px;
        QFont::Weight weight;
        qreal paddingTop;
        qreal paddingBottom;
    };

    qreal textPx = 15;
    QColor text;
    QFont::Weight strongWeight = QFont::DemiBold;
    QColor link;
    qreal inlineCodeScale = 0.92;
    QColor inlineCodeBackground;
    Heading headings[3] = {
        {20, QFont::DemiBold, 8, 2}, {17, QFont::DemiBold, 6, 1}, {15, QFont::DemiBold, 4, 0}};
    qreal quotePadding = 12;
    qreal quoteBarWidth = 2;
    QColor quoteBar;
    QColor quoteText;
    qreal listItemMargin = 2;
    // Fenced code: a caption of the language over a code block.
    qreal codeCaptionPx = 9;
    qreal codeCaptionTracking = 0.6;
    QColor codeCaption;
    int codeSpacing = 4;
    int codePadding = 4;
    // Space between the top-level blocks of a text run.
    int blockSpacing = 8;
};

const ChatMarkdownTheme& chatMarkdownTheme();

} // namespace quelm
