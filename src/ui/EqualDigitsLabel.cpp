#include "ui/EqualDigitsLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace quelm {

EqualDigitsLabel::EqualDigitsLabel(QWidget* parent)
    : QLabel(parent) {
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
        const char16_t zero = c.unicode() - c.digitValue();
        qreal widest = 0;
        for (char16_t d = zero; d < zero + 10; ++d) {
            widest = qMax(widest, metrics.horizontalAdvance(QChar(d)));
        }
        const qreal extra = widest - metrics.horizontalAdvance(c);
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
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

qreal EqualDigitsLabel::textWidth() const {
    QTextLayout layout;
    layOut(layout);
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

QSize EqualDigitsLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    hint.setWidth(int(std::ceil(textWidth())) + margins.left() + margins.right() + 2 * margin());
    return hint;
}

QSize EqualDigitsLabel::minimumSizeHint() const {
    return sizeHint();
}

void EqualDigitsLabel::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    layOut(layout);
    if (layout.lineCount() == 0) {
        return;
    }
    const QTextLine line = layout.lineAt(0);
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight) {
        x = area.right() - line.naturalTextWidth();
    } else if (align & Qt::AlignHCenter) {
        x = area.center().x() - line.naturalTextWidth() / 2;
    }
    qreal y = area.top();
    if (align & Qt::AlignBottom) {
        y = area.bottom() - line.height();
    } else if (align & Qt::AlignVCenter) {
        y = area.center().y() - line.height() / 2;
    }
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(x, y));
}

} // namespace quelm
