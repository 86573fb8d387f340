/*
 * Draws a small fixed-size button from its text: 22 px high and as wide as the text plus 10 px on
 * each side. A prominent button fills a rounded rectangle with the accent colour and draws white
 * text; a borderless one draws only accent text. Disabled and pressed states lower the whole
 * painter's opacity, and keyboard focus adds an accent outline.
 */
#include "ui/TextButton.h"

#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quelm {

namespace {
constexpr int kHeight = 22;
constexpr int kHorizontalPadding = 10;
} // namespace

TextButton::TextButton(const QString& text, Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind) {
    setText(text);
    // The font is fixed at construction from the kind, so sizeHint measures with the same font
    // that paintEvent uses.
    setFont(Style::font(12, m_kind == Kind::Prominent ? QFont::Medium : QFont::Normal));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    // Text 40 px wide gives a 60 by 22 button.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kHorizontalPadding, kHeight};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        p.setOpacity(0.45);
    } else if (isDown()) {
        p.setOpacity(0.75);
    }
    // The half-pixel inset puts the 1 px focus stroke on pixel centres, which keeps it sharp and
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor textColor;
    if (m_kind == Kind::Prominent) {
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        // A disabled prominent button fills with faint primary instead of the accent, on top of
        // the 0.45 opacity.
        p.fillPath(path, isEnabled() ? Style::accentColor() : Style::primary(0.3));
        textColor = Qt::white;
    } else {
        textColor = Style::accentColor();
    }
    if (hasFocus()) {
        p.setPen(QPen(Style::accentColor(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 6, 6);
    }
    p.setPen(textColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quelm
