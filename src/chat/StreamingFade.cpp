#include "chat/StreamingFade.h"

#include "chat/ChatView.h"

#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace quelm {

StreamingFade::StreamingFade(QWidget* target, QWidget* parent)
    : QWidget(parent)
    , m_target(target) {
    setObjectName(QStringLiteral("streamingFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_target->installEventFilter(this);
    setGeometry(m_target->geometry());
    raise();
}

ChatView* StreamingFade::chatView() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<ChatView*>(w)) {
            return screen;
        }
    }
    return nullptr;
}

bool StreamingFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        setGeometry(m_target->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

void StreamingFade::paintEvent(QPaintEvent*) {
    // Only the band that fades is drawn; above it the answer shows as it is.
    const int top = static_cast<int>(height() * 0.86);
    if (top >= height()) {
        return;
    }
    // Text at a quarter of its opacity is the screen's background at three quarters over it.
    const QSize band(width(), height() - top);
    const qreal dpr = devicePixelRatioF();
    QImage veil(band * dpr, QImage::Format_ARGB32_Premultiplied);
    veil.setDevicePixelRatio(dpr);
    veil.fill(palette().color(QPalette::Window));
    {
        QPainter vp(&veil);
        if (auto* screen = chatView()) {
            screen->paintBackdrop(vp, QRect(mapTo(screen, QPoint(0, top)), band));
        }
        QLinearGradient alpha(0, 0, 0, band.height());
        alpha.setColorAt(0, QColor(0, 0, 0, 0));
        alpha.setColorAt(1, QColor(0, 0, 0, 191));
        vp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        vp.fillRect(QRect(QPoint(0, 0), band), alpha);
    }
    QPainter p(this);
    p.drawImage(QPoint(0, top), veil);
}

} // namespace quelm
