#include "chat/BackdropOverlay.h"

#include "chat/ChatView.h"

#include <QEvent>
#include <QPainter>

namespace quelm {

BackdropOverlay::BackdropOverlay(QWidget* target, QWidget* parent)
    : QWidget(parent)
    , m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_target->installEventFilter(this);
    setGeometry(m_target->geometry());
    raise();
}

void BackdropOverlay::paintBackdrop(QPainter& painter, const QRect& area, const QRegion& exposed) const {
    ChatView::paintBackdropBehind(this, painter, area, exposed);
}

void BackdropOverlay::followTarget() {
    const QRect geometry = coveredArea(m_target->geometry());
    if (geometry != this->geometry()) {
        setGeometry(geometry);
    }
}

QRect BackdropOverlay::coveredArea(const QRect& targetGeometry) const {
    return targetGeometry;
}

bool BackdropOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        followTarget();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
