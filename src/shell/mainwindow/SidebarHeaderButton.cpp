/*
 * Paints a flat button by hand: a faint rounded plate, a tinted icon at the leading edge and the
 * text after it, elided to the room left. The size hints and the painting share the same padding
 * constants, so the layout gives the text the room the painting expects. The tinted icon is cached
 * and made again on a palette change.
 */
#include "shell/mainwindow/SidebarHeaderButton.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quelm {

namespace {
constexpr int kHeaderPadH = 12;
constexpr int kHeaderPadV = 8;
constexpr int kHeaderSpacing = 10;
constexpr int kHeaderIcon = 14;
constexpr qreal kHeaderRadius = 8;
} // namespace

SidebarHeaderButton::SidebarHeaderButton(const QString& symbol, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    setText(text);
    setFont(Style::font(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, but a click does not take the keyboard from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon = Icons::pixmap(m_symbol, kHeaderIcon, Style::primary());
}

QSize SidebarHeaderButton::sizeHint() const {
    const QFontMetrics fm(font());
    // With a 60-pixel title and a 16-pixel font height this is 24 + 14 + 10 + 60 = 108 wide and 16
    // + 16 = 32 high.
    return {kHeaderPadH * 2 + kHeaderIcon + kHeaderSpacing + fm.horizontalAdvance(text()),
            kHeaderPadV * 2 + qMax(kHeaderIcon, fm.height())};
}

QSize SidebarHeaderButton::minimumSizeHint() const {
    // Padding and icon only, 38 pixels, so a narrow column elides the text rather than squeezing
    // the button.
    return {kHeaderPadH * 2 + kHeaderIcon, sizeHint().height()};
}

void SidebarHeaderButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_icon = Icons::pixmap(m_symbol, kHeaderIcon, Style::primary());
    }
}

void SidebarHeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kHeaderRadius, kHeaderRadius);
    const qreal opacity = isDown() ? 0.12 : (underMouse() ? 0.08 : 0.05);
    p.fillPath(plate, Style::primary(opacity));
    if (hasFocus()) {
        p.setPen(QPen(Style::accentColor(), 1.5));
        p.drawPath(plate);
    }
    const int iconY = (height() - kHeaderIcon) / 2;
    p.drawPixmap(QRect(kHeaderPadH, iconY, kHeaderIcon, kHeaderIcon), m_icon);
    p.setPen(Style::primary());
    p.setFont(font());
    const QRect textRect(kHeaderPadH + kHeaderIcon + kHeaderSpacing, 0,
                         width() - kHeaderPadH * 2 - kHeaderIcon - kHeaderSpacing, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quelm
