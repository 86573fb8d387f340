/*
 * Turns arbitrary text into lines that can be drawn into fixed rectangles. unifiedBreaks maps
 * every line-break character to '\n'. wrappedLines then splits the text into paragraphs and lays
 * each out with QTextLayout at the given width until the line budget is spent, eliding the final
 * line. singleLine and elidedLine fold breaks into spaces for one-line use. wrappedLines and
 * elidedLine both cap the input with PlainText::bounded before any layout or measuring.
 */
#include "ui/TextLines.h"

#include "ui/PlainText.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextLayout>

namespace quelm {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Every kind of line break as one '\n'.
QString unifiedBreaks(QString text) {
    // CRLF is replaced before a lone CR, so a Windows break yields one '\n', not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator),
                          QChar(u'\v'), QChar(u'\f'), QChar(0x85)}) {
        text.replace(c, QLatin1Char('\n'));
    }
    return text;
}

} // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    if (maxLines <= 0) {
        return lines;
    }
    const QFontMetrics metrics(font);
    // A cut text ends in "…", which the last line then shows.
    const QString shown = PlainText::bounded(text, qsizetype(maxLines) * PlainText::kMaxName);
    const QStringList paragraphs = unifiedBreaks(shown).split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        // Lines are created one at a time, and each gets its width before the next is made; that
        // is how QTextLayout breaks a paragraph.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Every line before the last allowed one is taken as laid out: with maxLines 3, the
            // first two lines come from here and the third from the branch below.
            if (lines.size() < maxLines - 1) {
                lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
                continue;
            }
            // The last line: the rest of the paragraph, elided; cut short before more text.
            const QString rest = paragraph.mid(line.textStart()).simplified();
            const bool more = p + 1 < paragraphs.size();
            QString last = metrics.elidedText(rest, Qt::ElideRight, width);
            if (more && !last.endsWith(kEllipsis)) {
                // When later paragraphs are dropped but the remainder fits without eliding, an
                // ellipsis is appended and the text elided again, so the cut still shows.
                last = metrics.elidedText(rest + kEllipsis, Qt::ElideRight, width);
            }
            lines << last;
            break;
        }
        layout.endLayout();
        // Once the budget is filled, later paragraphs are not laid out at all.
        if (lines.size() >= maxLines) {
            break;
        }
    }
    return lines;
}

QString singleLine(const QString& text) {
    // The pattern also takes the whitespace around each break, so "a \n\n b" becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
    QString line = unifiedBreaks(text);
    line.replace(breaks, QStringLiteral(" "));
    return line;
}

QString elidedLine(const QString& text, const QFontMetrics& metrics, int width) {
    const QString cut = PlainText::bounded(text, PlainText::kMaxName);
    // The text is bounded first, so the later passes only ever see at most kMaxName characters.
    return metrics.elidedText(singleLine(PlainText::withoutBidiControls(cut)), Qt::ElideRight, width);
}

} // namespace quelm
