/*
 * Draws a suggestion as a capsule with a translucent fill, a thin outline, a light-bulb icon at
 * the left padding, and then the suggestion text elided to the remaining width. The size hints and
 * the elision use the same padding, icon and gap constants, so the measured size matches what is
 * painted.
 */
#include "chat/PromptSuggestionChip.h"

#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/PlainText.h"
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>

namespace quelm {

namespace {
constexpr int kPadH = 12;
constexpr int kPadV = 7;
constexpr int kIcon = 12;
constexpr int kGap = 6;
} // namespace

PromptSuggestionChip::PromptSuggestionChip(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("promptSuggestionChip"));
    setFont(Style::font(11));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void PromptSuggestionChip::setSuggestion(const QString& suggestion) {
    // Setting the same text again causes no relayout or repaint.
    if (suggestion == m_suggestion) {
        return;
    }
    m_suggestion = suggestion;
    setAccessibleName(PlainText::name(suggestion));
    setToolTip(PlainText::toolTip(suggestion));
    updateGeometry();
    update();
}

QSize PromptSuggestionChip::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // For text 100 px wide: 12*2 + 12 + 6 + 100 + 1 = 143 px. The height is 14 plus the taller of
    // the icon and the font's line height.
    return {kPadH * 2 + kIcon + kGap + fm.horizontalAdvance(PlainText::name(m_suggestion)) + 1,
            kPadV * 2 + std::max(kIcon, fm.height())};
}

QSize PromptSuggestionChip::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // At its minimum width, the chip's text shrinks to one letter and an ellipsis.
    return {kPadH * 2 + kIcon + kGap + fm.horizontalAdvance(QStringLiteral("M…")), sizeHint().height()};
}

QString PromptSuggestionChip::displayedText() const {
    // The room left after both paddings, the icon and the gap. A chip narrower than these elides
    // to nothing rather than getting a negative width.
    const int room = width() - kPadH * 2 - kIcon - kGap;
    return fontMetrics().elidedText(PlainText::name(m_suggestion), Qt::ElideRight, std::max(0, room));
}

void PromptSuggestionChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor material = palette().color(QPalette::Base);
    // A pressed chip shows a more see-through fill.
    material.setAlphaF(isDown() ? 0.75 : 0.9);
    p.fillPath(capsule, material);
    p.setPen(QPen(Style::primary(0.08), 0.5));
    p.drawPath(capsule);
    const int iconY = (height() - kIcon) / 2;
    p.drawPixmap(QPointF(kPadH, iconY),
                 Icons::pixmap(QStringLiteral("lightbulb"), kIcon, Style::primary(), devicePixelRatioF()));
    p.setPen(Style::primary());
    p.setFont(font());
    const QRect textRect(kPadH + kIcon + kGap, 0, width() - kPadH * 2 - kIcon - kGap, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, displayedText());
    if (hasFocus()) {
        FocusRing::paint(p, QRectF(rect()), height() / 2.0);
    }
}

} // namespace quelm
