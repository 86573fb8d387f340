/*
 * Measures and paints a connection badge: an icon square as tall as the 11 px medium font's line
 * height, a 4 px gap, then the translated caption. The static text, size and paint functions take
 * the state as an argument, so row delegates can draw the badge without a widget. The widget's own
 * sizeHint and paintEvent call them with m_connected, which keeps measuring and drawing in step.
 */
#include "ui/StatusBadge.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

namespace quelm {

namespace {

constexpr int kGap = 4;

QFont badgeFont() {
    return Style::font(11, QFont::Medium);
}

QColor badgeColor(bool connected) {
    return connected ? Style::green() : Style::secondary();
}

} // namespace

StatusBadge::StatusBadge(bool connected, QWidget* parent)
    : QWidget(parent)
    , m_connected(connected) {
    setObjectName(QStringLiteral("statusBadge"));
    // The accessible name is the visible caption and is refreshed whenever the state changes.
    setAccessibleName(text());
}

void StatusBadge::setConnected(bool connected) {
    if (connected == m_connected) {
        return;
    }
    m_connected = connected;
    setAccessibleName(text());
    // The caption width differs between the two states, so the layout is asked to query sizeHint
    // again.
    updateGeometry();
    update();
}

QString StatusBadge::text(bool connected) {
    return connected ? QCoreApplication::translate("StatusBadge", "Connected")
                     : QCoreApplication::translate("StatusBadge", "Not connected");
}

QSize StatusBadge::size(bool connected) {
    const QFontMetrics metrics(badgeFont());
    const int h = metrics.height();
    // Width is icon plus gap plus caption: a 14 px line height and a 70 px caption give 14 + 4 +
    // 70 = 88 by 14.
    return {h + kGap + metrics.horizontalAdvance(text(connected)), h};
}

void StatusBadge::paint(QPainter* painter, const QPoint& at, bool connected) {
    const QFontMetrics metrics(badgeFont());
    const int h = metrics.height();
    const QColor color = badgeColor(connected);
    painter->save();
    painter->drawPixmap(
        QRect(at, QSize(h, h)),
        Icons::pixmap(connected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), h,
                      color));
    painter->setFont(badgeFont());
    painter->setPen(color);
    // The text rectangle gets one pixel beyond the measured advance, so rounding does not clip the
    // last glyph.
    painter->drawText(QRect(at.x() + h + kGap, at.y(), metrics.horizontalAdvance(text(connected)) + 1, h),
                      Qt::AlignLeft | Qt::AlignVCenter, text(connected));
    painter->restore();
}

QSize StatusBadge::sizeHint() const {
    return size(m_connected);
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The badge is centred vertically in whatever height the layout gives the widget, and drawn
    // from its left edge.
    paint(&painter, QPoint(0, (height() - size(m_connected).height()) / 2), m_connected);
}

} // namespace quelm
