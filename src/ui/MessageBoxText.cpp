/*
 * Sets a message box's informative sentence with its wide words made breakable and shown as plain
 * text, then widens each wrapping label to fit its widest line, up to kMeasure. This keeps the box
 * from shrinking to the width of its longest word.
 */
#include "ui/MessageBoxText.h"

#include "ui/BreakableText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace quelm {

void MessageBoxText::setDetail(QMessageBox* box, const QString& sentence) {
    box->setInformativeText(BreakableText::breakWideWords(sentence, box->font(), kMeasure));
    // The sentence names what the user or the service called it: never markup.
    if (auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setTextFormat(Qt::PlainText);
    }
    fitToText(box);
}

void MessageBoxText::fitToText(QMessageBox* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->text().isEmpty()) {
            continue;
        }
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        // A label whose widest line measures 300 px asks for 301 and keeps it on one line; one of
        // 900 px asks for 420 and wraps there.
        label->setMinimumWidth(std::min(widest + 1, kMeasure));
    }
}

} // namespace quelm
