#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quelm {

// Emoji in colour beside the interface's text. Qt asks a fallback font only for the characters
// the interface font lacks, and common interface fonts carry black-and-white emoji of their own
// (DejaVu Sans has 😀 and ❤). Putting the colour font first in the families does not do: it
// also has the space, the digits, # and * (the bases of its keycaps) and would give every line
// its own measures. So the interface font is registered again under family(), its character map
// cut by the pictographs the colour font has, and the application font asks for that family
// with the colour font right after it.
class ColourEmojiFont {
public:
    // The interface font's faces, cut; made on any thread.
    struct Faces {
        QString interfaceFamily; // what they were cut from
        QList<QByteArray> faces;
        QStringList files; // the same kept in a cache folder, read from there instead
    };

    // The family the cut faces are registered under.
    static QString family();
    // The colour emoji font the pictographs come from.
    static QString colourFamily();

    // The faces of the font configuration's default sans-serif family (the one Qt's own
    // default resolves to), in the normal width, each cut by the colour font's pictographs.
    // Empty when the colour font or the font configuration is missing. Reads files: not on the
    // GUI thread.
    // With a cache folder, the faces are cut once and kept there with the path, size and time of
    // change of each font file they came from; later calls find them there, and cut them again
    // only when one of those files differs.
    static Faces prepare(const QString& cacheFolder = {});

    // Whether the code point is left to the colour font (when it has it): pictographs, from
    // U+2300 on. Digits, signs and arrows stay with the interface font.
    static bool isPictograph(char32_t codePoint);

    // The face's bytes with the code points for which `drop` holds taken out of its character
    // map, renamed to family() (the style's name stays). Empty when the bytes are not a TrueType
    // or OpenType face with a full Unicode character map.
    static QByteArray withoutCodePoints(const QByteArray& face, const std::function<bool(char32_t)>& drop);

    // Registers the faces and makes the application font ask for family() and then the colour
    // font, when the application font is the family they were cut from. On the GUI thread.
    // False, changing nothing, otherwise.
    static bool install(const Faces& faces);
};

} // namespace quelm
