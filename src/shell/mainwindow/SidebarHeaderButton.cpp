#include "shell/mainwindow/SidebarHeaderButton.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quelm {

namespace {
constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kSpacing = 10;
constexpr int kIcon = 14;
constexpr qreal kRadius = 8;
} // namespace

SidebarHeaderButton::SidebarHeaderButton(const QString& symbol, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol) {
    setText(text);
    setFont(Style::font(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon = Icons::pixmap(m_symbol, kIcon, Style::primary());
}

QSize SidebarHeaderButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {kPadH * 2 + kIcon + kSpacing + fm.horizontalAdvance(text()),
            kPadV * 2 + qMax(kIcon, fm.height())};
}

QSize SidebarHeaderButton::minimumSizeHint() const {
    return {kPadH * 2 + kIcon, sizeHint().height()};
}

void SidebarHeaderButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        m_icon = Icons::pixmap(m_symbol, kIcon, Style::primary());
    }
}

void SidebarHeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    const qreal opacity = isDown() ? 0.12 : (underMouse() ? 0.08 : 0.05);
    p.fillPath(plate, Style::primary(opacity));
    if (hasFocus()) {
        p.setPen(QPen(Style::accentColor(), 1.5));
        p.drawPath(plate);
    }
    const int iconY = (height() - kIcon) / 2;
    p.drawPixmap(QRect(kPadH, iconY, kIcon, kIcon), m_icon);
    p.setPen(Style::primary());
    p.setFont(font());
    const QRect textRect(kPadH + kIcon + kSpacing, 0, width() - kPadH * 2 - kIcon - kSpacing, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quelm
