/*
 * Lower-cases the whole text, then upper-cases each letter or digit that opens the text or follows
 * a character that is neither.
 */
#include "ui/CapitalizedWords.h"

namespace quelm {

QString capitalizedWords(const QString& text) {
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart) {
                c = c.toUpper();
            }
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

} // namespace quelm
