/*
 * Splits the text into alternating runs of white space and of other characters. A run of white
 * space, or a run no wider than `width`, is copied as it is. A wider run is rebuilt grapheme by
 * grapheme, with a zero-width space between graphemes, so that a label can wrap inside it.
 */
#include "ui/BreakableText.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace quelm {

QString BreakableText::breakWideWords(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool space = text.at(start).isSpace();
        // A run takes every following character of the same kind as its first, so no character is
        // skipped or repeated.
        while (end < text.size() && text.at(end).isSpace() == space) {
            ++end;
        }
        const QString run = text.mid(start, end - start);
        if (space || metrics.horizontalAdvance(run) <= width) {
            out += run;
        } else {
            // Grapheme boundaries keep surrogate pairs and combining marks together. For the run
            // "abc", the boundaries 1, 2 and 3 give "a", ZWSP, "b", ZWSP, "c".
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype at = graphemes.toNextBoundary(); at != -1; at = graphemes.toNextBoundary()) {
                if (from > 0) {
                    out += QChar(0x200B);
                }
                out += run.mid(from, at - from);
                from = at;
            }
        }
        start = end;
    }
    return out;
}

} // namespace quelm
