/*
 * Paints an icon button: an optional filled circle with a hairline border, then a pixmap from
 * Icons centred in a fixed square, with opacity, pressed and focus states layered on top. The
 * rendered pixmap is cached under a key built from the symbol, colour and device pixel ratio.
 * Setters therefore only change state and call update(), and the next paint renders again only
 * when that key differs. Enter and leave events track hovering in m_hovered and emit
 * hoveredChanged only when it actually changes.
 */
#include "ui/SymbolButton.h"

#include "ui/Icons.h"
#include "ui/FocusRing.h"
#include "ui/Style.h"

#include <QPainter>

namespace quelm {

SymbolButton::SymbolButton(const QString& symbol, int symbolPx, int framePx, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolPx(symbolPx)
    , m_framePx(framePx)
    , m_color(Style::secondary()) {
    // The button is fixed to framePx in both directions, and sizeHint returns the same square.
    setFixedSize(framePx, framePx);
    // Reached with Tab like any control; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(const QString& symbol) {
    if (m_symbol != symbol) {
        m_symbol = symbol;
        update();
    }
}

void SymbolButton::setSymbolColor(const QColor& color) {
    m_color = color;
    update();
}

void SymbolButton::setDisabledSymbolColor(const QColor& color) {
    m_disabledColor = color;
    update();
}

void SymbolButton::setCircle(const QColor& fill, const QColor& border) {
    m_circle = fill;
    m_circleBorder = border;
    update();
}

void SymbolButton::setContentOpacity(qreal opacity) {
    // Nearly equal opacities skip the repaint, so an animation writing the same value again does
    // not cost a frame.
    if (!qFuzzyCompare(m_opacity, opacity)) {
        m_opacity = opacity;
        update();
    }
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A button that shows only under the pointer shows in full while it has the keyboard.
    const qreal opacity = hasFocus() ? 1.0 : m_opacity;
    p.setOpacity(opacity);
    const QRectF frame(0, 0, m_framePx, m_framePx);
    if (m_circle.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_circle);
        p.drawEllipse(frame);
        if (m_circleBorder.isValid()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(m_circleBorder, 0.5));
            // The border ring is inset by a quarter pixel, half its 0.5 pen width, so the stroke
            // stays inside the frame instead of being clipped at its edge.
            p.drawEllipse(frame.adjusted(0.25, 0.25, -0.25, -0.25));
        }
    }
    // The disabled colour applies only when one was set; an invalid one falls back to the normal
    // colour.
    const QColor color = !isEnabled() && m_disabledColor.isValid() ? m_disabledColor : m_color;
    // Rendering the SVG is the costly part of a repaint: keep the last one.
    const QString key = m_symbol + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(devicePixelRatioF());
    if (key != m_iconKey) {
        m_iconKey = key;
        m_icon = Icons::pixmap(m_symbol, m_symbolPx, color, devicePixelRatioF());
    }
    const QPixmap& icon = m_icon;
    // This is the centring offset: a 16 px symbol in a 28 px frame is drawn at (6, 6).
    const qreal offset = (m_framePx - m_symbolPx) / 2.0;
    if (isDown()) {
        // A pressed button dims only the symbol, not the circle already drawn, to 70% of the
        // current opacity.
        p.setOpacity(opacity * 0.7);
    }
    p.drawPixmap(QPointF(offset, offset), icon);
    if (hasFocus()) {
        // The focus ring is drawn at full opacity, whatever the content opacity or pressed state.
        p.setOpacity(1.0);
        FocusRing::paint(p, frame);
    }
}

void SymbolButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // These guards keep hoveredChanged to one emission per real transition, even if enter or leave
    // arrives twice.
    if (!m_hovered) {
        m_hovered = true;
        emit hoveredChanged(true);
    }
}

void SymbolButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (m_hovered) {
        m_hovered = false;
        emit hoveredChanged(false);
    }
}

} // namespace quelm
