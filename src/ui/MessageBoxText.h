#pragma once

#include <QString>

class QMessageBox;

namespace quelm {

// A message box that names what it acts on: sized to its sentences instead of to their longest
// word, with a name too long for one line broken onto the next, never cut off.
class MessageBoxText {
public:
    // The widest a sentence of the box is laid out before it wraps.
    static constexpr int kMeasure = 420;

    // `sentence` (plain text) under the box's question, its wide words made breakable.
    static void setDetail(QMessageBox* box, const QString& sentence);
    // Every wrapping label of the box asks for the width of its text, up to kMeasure: a label
    // that wraps otherwise asks only for its longest word, and the box shrinks to that.
    static void fitToText(QMessageBox* box);
};

} // namespace quelm
