/*
 * A clickable form row painted by hand, with a hover or press tint, an accent symbol, an elided
 * title, a trailing chevron and a focus ring. Hover is tracked through enter and leave events, and
 * each repaint reads it together with the pressed and focus states.
 */
#include "ui/LinkRow.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QPainter>

namespace quelm {

LinkRow::LinkRow(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Style::font(13));
}

QSize LinkRow::sizeHint() const {
    // The extra 60 px leave room for the symbol, the gap after it and the chevron margin. The
    // height is at least 30: a font 16 px high gives 28, so 30 is used.
    return {fontMetrics().horizontalAdvance(text()) + 60, qMax(30, fontMetrics().height() + 12)};
}

void LinkRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        p.setPen(Qt::NoPen);
        // A pressed row is tinted twice as strongly as a hovered one.
        p.setBrush(Style::primary(isDown() ? 0.1 : 0.05));
        p.drawRoundedRect(rect(), 5, 5);
    }
    const int icon = 16;
    const QRect iconRect(4, (height() - icon) / 2, icon, icon);
    p.drawPixmap(iconRect, Icons::pixmap(m_symbol, icon, Style::accentColor(), devicePixelRatioF()));
    p.setPen(Style::primary());
    p.setFont(font());
    // The title starts 10 px after the symbol and stops 24 px short of the edge, clear of the
    // chevron drawn from width − 16 to width − 6.
    const QRect textRect = rect().adjusted(iconRect.right() + 10, 0, -24, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    const int chevron = 10;
    p.drawPixmap(
        QRect(width() - chevron - 6, (height() - chevron) / 2, chevron, chevron),
        Icons::pixmap(QStringLiteral("chevron.right"), chevron, Style::secondary(), devicePixelRatioF()));
    if (hasFocus()) {
        p.setPen(QPen(Style::accentColor(), 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 px so the 1.5 px pen is not clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void LinkRow::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void LinkRow::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

} // namespace quelm
