/*
 * Lays the text out afresh through layOut for every size query and paint, widening each decimal
 * digit with letter spacing. extent then joins the line's advance box with every glyph's ink box,
 * rounded out to whole pixels. The size hints and the painted position both come from that box,
 * not from QLabel's own measure.
 */
#include "ui/EqualDigitsLabel.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quelm {

EqualDigitsLabel::EqualDigitsLabel(QWidget* parent)
    : QLabel(parent) {
    // layOut reads the text as raw characters, so any markup would be measured as letters.
    setTextFormat(Qt::PlainText);
}

void EqualDigitsLabel::layOut(QTextLayout& layout) const {
    const QString text = QLabel::text();
    const QFontMetricsF metrics(font());
    // Each digit is padded to the widest digit of its own script (0-9, ٠-٩, …).
    QList<QTextLayout::FormatRange> ranges;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.category() != QChar::Number_DecimalDigit) {
            continue;
        }
        // Unicode decimal digits run in tens from their zero, so subtracting the digit's value
        // finds its script's zero. For '٣' (U+0663, value 3), zero is U+0660.
        const char16_t zero = c.unicode() - c.digitValue();
        qreal widest = 0;
        for (char16_t d = zero; d < zero + 10; ++d) {
            widest = qMax(widest, metrics.horizontalAdvance(QChar(d)));
        }
        // The shortfall goes after this one character as absolute spacing. For example, a '1' 5.2
        // px wide beside a widest digit of 6.0 px gets 0.8 px.
        const qreal extra = widest - metrics.horizontalAdvance(c);
        // Differences under 0.01 px add no format range, so digits that are already equal stay
        // unformatted.
        if (extra > 0.01) {
            QTextCharFormat format;
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(extra);
            ranges.append({int(i), 1, format});
        }
    }
    layout.setText(text);
    layout.setFont(font());
    layout.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The widget's direction decides how mixed-direction text is ordered in the line.
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // Placed at the origin, so extent and draw both measure from (0, 0).
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

QRectF EqualDigitsLabel::extent(const QTextLayout& layout) {
    if (layout.lineCount() == 0) {
        return {};
    }
    const QTextLine line = layout.lineAt(0);
    // Starts from the advance box, so spaces and added spacing count even where there is no ink.
    QRectF box(0, 0, line.naturalTextWidth(), line.height());
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF ink = font.boundingRect(glyphs.at(i));
            if (!ink.isEmpty()) {
                box |= ink.translated(positions.at(i));
            }
        }
    }
    // Whole pixels outward: antialiasing spills into the pixel an edge of the ink falls in.
    return QRectF(QPointF(std::floor(box.left()), std::floor(box.top())),
                  QPointF(std::ceil(box.right()), std::ceil(box.bottom())));
}

qreal EqualDigitsLabel::textWidth() const {
    QTextLayout layout;
    layOut(layout);
    // The advance only, without ink that reaches past it; 0 when no line was made.
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

QSize EqualDigitsLabel::sizeHint() const {
    QTextLayout layout;
    layOut(layout);
    const QSizeF ink = extent(layout).size();
    QSize hint = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // The width comes from the ink box alone and replaces QLabel's width; the height keeps the
    // larger of QLabel's height and the ink's.
    hint.setWidth(int(std::ceil(ink.width())) + margins.left() + margins.right() + 2 * margin());
    hint.setHeight(std::max(hint.height(),
                            int(std::ceil(ink.height())) + margins.top() + margins.bottom() + 2 * margin()));
    return hint;
}

QSize EqualDigitsLabel::minimumSizeHint() const {
    // The minimum equals the hint, so a layout never gives the label less than the whole ink box.
    return sizeHint();
}

void EqualDigitsLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    layOut(layout);
    if (layout.lineCount() == 0) {
        return;
    }
    // The ink, not only the advance, is what gets aligned in the area.
    const QRectF box = extent(layout);
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // visualAlignment has already turned leading and trailing into left and right. The default is
    // left: with box.left() at −1 and area.left() at 0, x is 1, so the ink starts at the area's
    // edge.
    qreal x = area.left() - box.left();
    if (align & Qt::AlignRight) {
        x = area.right() - box.right();
    } else if (align & Qt::AlignHCenter) {
        x = area.center().x() - box.center().x();
    }
    // Vertical alignment works the same way, against the ink's top, bottom or centre.
    qreal y = area.top() - box.top();
    if (align & Qt::AlignBottom) {
        y = area.bottom() - box.bottom();
    } else if (align & Qt::AlignVCenter) {
        y = area.center().y() - box.center().y();
    }
    QPainter painter(this);
    // Uses the disabled colour group when disabled, in the label's own foreground role.
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(x, y));
}

} // namespace quelm
