#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace quelm {

// Text from the service drawn into the fixed lines of a painted row. A line break the text
// carries must never reach a one-line rectangle, where the painter would stack its lines on
// top of each other.

// The lines `text` takes in `width`, at most `maxLines`: it breaks at its own line breaks and
// where a line is full. When more text follows the last line, that line ends in "…".
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// The text on one line: each run of line breaks becomes one blank.
QString singleLine(const QString& text);

} // namespace quelm
