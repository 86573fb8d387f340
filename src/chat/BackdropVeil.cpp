#include "chat/BackdropVeil.h"

#include "chat/ChatView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace quelm {

BackdropVeil::BackdropVeil(QWidget* target, QWidget* parent)
    : QWidget(parent)
    , m_target(target) {
    setObjectName(QStringLiteral("backdropVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_target->installEventFilter(this);
    setGeometry(m_target->geometry());
    raise();
}

void BackdropVeil::setOpacity(qreal opacity) {
    if (!qFuzzyCompare(m_opacity, opacity)) {
        m_opacity = opacity;
        update();
    }
}

bool BackdropVeil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            setGeometry(m_target->geometry());
            break;
        case QEvent::Show:
        case QEvent::Hide:
            setVisible(m_target->isVisible());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BackdropVeil::paintEvent(QPaintEvent* event) {
    if (m_opacity <= 0) {
        return;
    }
    QPainter p(this);
    p.setOpacity(m_opacity);
    ChatView* screen = nullptr;
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget()) {
        screen = qobject_cast<ChatView*>(w);
    }
    const QRect area = event->rect();
    if (!screen) {
        p.fillRect(area, palette().color(QPalette::Window));
        return;
    }
    // The backdrop of the same place of the screen (its tint depends on where it is).
    p.translate(area.topLeft());
    screen->paintBackdrop(p, QRect(mapTo(screen, area.topLeft()), area.size()));
}

} // namespace quelm
