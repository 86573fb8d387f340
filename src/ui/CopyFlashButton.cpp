/*
 * Draws a rounded translucent panel with a 10 px symbol inset 5 px from each edge. A click reads
 * the provider, replaces the clipboard with plain text, and turns m_flashing on for kFlashMs.
 * m_flashing decides which symbol is painted.
 */
#include "ui/CopyFlashButton.h"

#include "ui/Icons.h"
#include "ui/FocusRing.h"
#include "ui/Style.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quelm {

namespace {
constexpr int kIconPx = 10;
constexpr int kInset = 5;
} // namespace

CopyFlashButton::CopyFlashButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tr("Copy"));
    setAccessibleName(tr("Copy code"));
    // Fixed to sizeHint, which is 10 + 2 × 5 = 20 px each way, so a layout neither stretches nor
    // squeezes it.
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &CopyFlashButton::copy);
}

QString CopyFlashButton::symbol() const {
    return m_flashing ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void CopyFlashButton::setContentOpacity(qreal opacity) {
    if (!qFuzzyCompare(m_opacity, opacity)) {
        m_opacity = opacity;
        update();
    }
}

QSize CopyFlashButton::sizeHint() const {
    return {kIconPx + 2 * kInset, kIconPx + 2 * kInset};
}

void CopyFlashButton::copy() {
    // With no provider set, an empty string is still copied and the checkmark still shows.
    const QString text = m_provider ? m_provider() : QString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only: the code's colours are not part of what is copied.
    auto* mime = new QMimeData;
    mime->setText(text);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    clipboard->setMimeData(mime);
    setFlashing(true);
    QTimer::singleShot(kFlashMs, this, [this] { setFlashing(false); });
}

void CopyFlashButton::setFlashing(bool on) {
    // Repeated calls with the same state return early and cause no repaint.
    if (m_flashing == on) {
        return;
    }
    m_flashing = on;
    update();
}

void CopyFlashButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // While it has the keyboard, the panel and symbol are drawn fully opaque whatever
    // contentOpacity is, so a faded button can still be seen.
    p.setOpacity(hasFocus() ? 1.0 : m_opacity);
    // Inset a quarter pixel, half the 0.5 px outline, so the stroke stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(r, 5, 5);
    // A translucent panel stands in for the platform's blur material.
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(isDown() ? 0.95 : 0.82);
    p.fillPath(path, material);
    p.setPen(QPen(Style::primary(0.08), 0.5));
    p.drawPath(path);
    const QPixmap icon = Icons::pixmap(symbol(), kIconPx, Style::secondary(), devicePixelRatioF());
    p.drawPixmap(QPointF(kInset, kInset), icon);
    if (hasFocus()) {
        FocusRing::paint(p, QRectF(rect()));
    }
}

} // namespace quelm
