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

void BackdropOverlay::paintBackdrop(QPainter& painter, const QRect& area) const {
    ChatView* screen = nullptr;
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget()) {
        screen = qobject_cast<ChatView*>(w);
    }
    if (!screen) {
        painter.fillRect(QRect(QPoint(0, 0), area.size()), palette().color(QPalette::Window));
        return;
    }
    // The backdrop of the same place of the screen (its tint depends on where it is).
    screen->paintBackdrop(painter, QRect(mapTo(screen, area.topLeft()), area.size()));
}

bool BackdropOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        setGeometry(m_target->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
