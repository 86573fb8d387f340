#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace quelm {

// Text from the service drawn into the fixed lines of a painted row. A line break the text
// carries must never reach a one-line rectangle, where the painter would stack its lines on
// top of each other.

// The lines `text` takes in `width`, at most `maxLines`: it breaks at its own line breaks and
// where a line is full. When more text follows the last line, that line ends in "…". Only the
// first few hundred characters a line can take are laid out, however long the text.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// The text on one line in `width`, elided at its end. Only its first characters are measured: eliding
// measures the whole string, which for a megabyte name takes longer than a frame on every
// paint, and no row is wide enough to show more than that beginning anyway.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width);

// The text on one line: each run of line breaks becomes one blank.
QString singleLine(const QString& text);

} // namespace quelm
