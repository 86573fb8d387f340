#pragma once

#include <QString>

class QFont;

namespace quelm {

// Break opportunities for a label that can only wrap between words (QLabel): a word wider than
// the label (a long link, a token) would run past its edge and be cut off mid-word.
class BreakableText {
public:
    // The text with a zero-width space between the characters of every word wider than `width`
    // in `font`; words that fit, and all other text, stay as they are.
    static QString breakWideWords(const QString& text, const QFont& font, int width);
};

} // namespace quelm
