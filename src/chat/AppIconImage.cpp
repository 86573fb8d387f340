/*
 * Paints the application's window icon into a fixed square, clipped to rounded corners when a
 * radius is set, or a centred accent-coloured symbol while no window icon exists. Shown without an
 * icon, the widget filters its top-level window's events, repaints on the first
 * ApplicationWindowIconChange and then drops the filter. Hiding drops the filter too, and a later
 * show installs it again if the icon is still missing.
 */
#include "chat/AppIconImage.h"

#include "ui/Icons.h"
#include "ui/Style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quelm {

AppIconImage::AppIconImage(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    // Rounded up so that the drawn square fits: a size of 26.5 makes a 27 × 27 widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconImage::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

bool AppIconImage::showsFallback() const {
    return QApplication::windowIcon().isNull();
}

QSize AppIconImage::sizeHint() const {
    return size();
}

void AppIconImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A start sets the application's icon once its first screen has been painted.
    if (showsFallback() && !m_window) {
        m_window = window();
        m_window->installEventFilter(this);
    }
}

void AppIconImage::hideEvent(QHideEvent* event) {
    stopWatching();
    QWidget::hideEvent(event);
}

bool AppIconImage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::ApplicationWindowIconChange) {
        update();
        stopWatching();
    }
    return QWidget::eventFilter(watched, event);
}

void AppIconImage::stopWatching() {
    if (m_window) {
        m_window->removeEventFilter(this);
        m_window = nullptr;
    }
}

void AppIconImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(square, m_cornerRadius, m_cornerRadius);
        p.setClipPath(clip);
    }
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // The pixmap is requested in device pixels so it stays sharp: 26 at ratio 2 asks for 52 ×
        // 52, which is then drawn back into the 26-unit square.
        const int px = static_cast<int>(std::ceil(m_size * devicePixelRatioF()));
        const QPixmap pixmap = icon.pixmap(QSize(px, px));
        p.drawPixmap(square, pixmap, QRectF(pixmap.rect()));
        return;
    }
    const qreal symbol = fallbackSymbolSize();
    const QPixmap pixmap =
        Icons::pixmap(QStringLiteral("sparkle"), qRound(symbol), Style::accentColor(), devicePixelRatioF());
    // The symbol is centred on its rounded size: for 26, qRound(14.3) = 14 and the offset is (26 −
    // 14) / 2 = 6.
    const qreal offset = (m_size - qRound(symbol)) / 2.0;
    p.drawPixmap(QPointF(offset, offset), pixmap);
}

} // namespace quelm
