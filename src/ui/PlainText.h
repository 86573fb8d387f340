#pragma once

#include <QString>

class QMessageBox;

namespace quelm {

// Text that came from the service or the user, made fit for the place that shows it: never read
// as markup, unable to reorder the interface text around it, on one line where a row expects one,
// and cut before layout where a very long text would stall the window. The data itself is kept
// whole; only what is shown is shaped here.
class PlainText {
public:
    // The most characters laid out for one message (an error body, a tooltip).
    static constexpr qsizetype kMaxShown = 2000;
    // The most characters laid out for one name: far wider than any window, so only names
    // that would be elided anyway are cut.
    static constexpr qsizetype kMaxName = 500;

    // The text cut to at most `max` characters, an ellipsis in place of the rest; never splits a
    // surrogate pair.
    static QString bounded(const QString& text, qsizetype max = kMaxShown);
    // Line breaks (CR, LF, the Unicode line and paragraph separators) become spaces.
    static QString oneLine(const QString& text);
    // The explicit bidi embeddings, overrides and isolates made inert (zero-width spaces, the
    // length kept), so that a name cannot reverse or reorder the text shown after it.
    static QString withoutBidiControls(const QString& text);
    // A name for a one-line place: bounded, on one line, without bidi controls.
    static QString name(const QString& text);
    // A name set into a sentence: as name(), isolated so its direction stays its own.
    static QString isolatedName(const QString& text);
    // A name for a menu item or button text, whose "&" would otherwise mark a mnemonic.
    static QString mnemonicFree(const QString& text);
    // A tooltip that shows the text as it is: QToolTip reads anything that looks like markup
    // as rich text, so the text is escaped into a paragraph of its own; empty stays empty.
    static QString toolTip(const QString& text);
    // Every label of the box shows plain text and opens no link.
    static void makePlain(QMessageBox* box);
};

} // namespace quelm
