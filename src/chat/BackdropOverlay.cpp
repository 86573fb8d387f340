/*
 * Covers a sibling widget with the chat screen's background and keeps it on the sibling's geometry
 * through an event filter on that sibling. Subclasses choose the part they cover through
 * coveredArea and draw through paintBackdrop. paintBackdrop hands the drawing to the RowScreen, or
 * fills with the window colour when there is none.
 */
#include "chat/BackdropOverlay.h"

#include "chat/RowScreen.h"

#include <QEvent>
#include <QPainter>

namespace quelm {

BackdropOverlay::BackdropOverlay(QWidget* target, RowScreen* screen, QWidget* parent)
    : QWidget(parent)
    , m_target(target)
    , m_screen(screen) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_target->installEventFilter(this);
    // It starts over the target's whole geometry. coveredArea is applied only once the target
    // moves or is resized.
    setGeometry(m_target->geometry());
    // Keeps it stacked above the sibling it covers.
    raise();
}

void BackdropOverlay::paintBackdrop(QPainter& painter, const QRect& area, const QRegion& exposed) const {
    if (!m_screen) {
        // The fill starts at the painter's origin, where callers place the area's top left.
        painter.fillRect(QRect(QPoint(0, 0), area.size()), palette().color(QPalette::Window));
        return;
    }
    m_screen->paintBackdropBehind(this, painter, area, exposed);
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
    // Watched events are only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

} // namespace quelm
