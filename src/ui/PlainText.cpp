#include "ui/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace quelm {

namespace {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    // LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString PlainText::bounded(const QString& text, qsizetype max) {
    if (text.size() <= max) {
        return text;
    }
    qsizetype cut = std::max<qsizetype>(0, max - 1);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

QString PlainText::oneLine(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (isLineBreak(c)) {
            c = QLatin1Char(' ');
        }
    }
    return out;
}

QString PlainText::withoutBidiControls(const QString& text) {
    // Each control becomes a zero-width space: the text keeps its length, so positions found
    // in the data (search highlights) still fall on the same characters.
    QString out = text;
    for (QChar& c : out) {
        if (isBidiControl(c)) {
            c = QChar(0x200B);
        }
    }
    return out;
}

QString PlainText::name(const QString& text) {
    // Cut first: the rest of a very long name is never looked at.
    return oneLine(withoutBidiControls(bounded(text, kMaxName)));
}

QString PlainText::isolatedName(const QString& text) {
    return QChar(0x2068) + name(text) + QChar(0x2069);
}

QString PlainText::mnemonicFree(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

QString PlainText::toolTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return Qt::convertFromPlainText(withoutBidiControls(bounded(text)), Qt::WhiteSpaceNormal);
}

void PlainText::makePlain(QMessageBox* box) {
    box->setTextFormat(Qt::PlainText);
    // The informative and detailed texts live in labels of their own that the box's text
    // format does not reach.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
}

} // namespace quelm
