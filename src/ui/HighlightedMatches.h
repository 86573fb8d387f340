#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

namespace quelm {

// A text with the runs to draw differently; the runs are UTF-16 ranges of `text`.
struct HighlightedText {
    QString text;
    QList<QTextLayout::FormatRange> ranges;
};

// Where the trimmed query occurs in the text, ignoring case only: whole characters (grapheme
// clusters), canonically equivalent forms match, accents and width count. Occurrences do
// not overlap; each search starts where the previous match ended. UTF-16 (start, length).
QList<QPair<int, int>> queryMatchRanges(const QString& text, const QString& query);

// The text with every match drawn in the accent colour at 13 px semibold; no ranges at all
// when the trimmed query is empty.
HighlightedText highlightedMatches(const QString& text, const QString& query);

} // namespace quelm
