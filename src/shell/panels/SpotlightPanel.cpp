#include "shell/panels/SpotlightPanel.h"

#include "ui/Motion.h"
#include "ui/Style.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtGui/qguiapplication_platform.h>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quelm {

namespace {
constexpr qreal kPanelRadius = 16;
}

SpotlightPanel::SpotlightPanel(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_content(content)
    , m_fade(new QPropertyAnimation(this, "windowOpacity", this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (m_dismissing) {
            m_dismissing = false;
            m_hadFocus = false;
            hide();
        }
    });
}

void SpotlightPanel::present(int fadeInMs) {
    // A showing wins over a fade-out that has not finished yet.
    m_fade->stop();
    m_dismissing = false;
    const int duration = Motion::duration(fadeInMs);
    setWindowOpacity(duration > 0 ? 0.0 : 1.0);
    // Asked at each showing: a compositor may have started or stopped meanwhile.
    m_cutCorners = !(m_composites && m_composites());
    updateCornerMask();
    show();
    raise();
    activateWindow();
    if (duration > 0) {
        m_fade->setDuration(duration);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start();
    }
}

void SpotlightPanel::dismiss(int fadeOutMs) {
    if (!isVisible() || m_dismissing) {
        return;
    }
    const int duration = Motion::duration(fadeOutMs);
    m_fade->stop();
    if (duration <= 0) {
        m_hadFocus = false;
        hide();
        return;
    }
    m_dismissing = true;
    m_fade->setDuration(duration);
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

QRect SpotlightPanel::screenAreaUnderMouse() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().constFirst();
    }
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

Qt::Edges SpotlightPanel::edgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    if (!rect().contains(pos)) {
        return edges;
    }
    if (minimumWidth() != maximumWidth()) {
        if (pos.x() < kResizeBand) {
            edges |= Qt::LeftEdge;
        } else if (pos.x() >= width() - kResizeBand) {
            edges |= Qt::RightEdge;
        }
    }
    if (minimumHeight() != maximumHeight()) {
        if (pos.y() < kResizeBand) {
            edges |= Qt::TopEdge;
        } else if (pos.y() >= height() - kResizeBand) {
            edges |= Qt::BottomEdge;
        }
    }
    return edges;
}

void SpotlightPanel::startGesture(Qt::Edges edges, const QPoint& pointer) {
    // A Wayland application cannot place its windows: there the compositor runs the gesture.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && windowHandle() &&
        (!edges ? windowHandle()->startSystemMove() : windowHandle()->startSystemResize(edges))) {
        return;
    }
    // On X11 it runs here rather than in the window manager: a manager that takes the pointer
    // takes the keyboard too, and the panel, which hides when it loses the keyboard, would go
    // at the first step.
    m_gesture = Gesture{true, edges, pointer, geometry()};
}

void SpotlightPanel::followGesture(const QPoint& pointer) {
    const QPoint delta = pointer - m_gesture.startPointer;
    const Qt::Edges edges = m_gesture.edges;
    if (!edges) {
        move(m_gesture.startGeometry.topLeft() + delta);
        return;
    }
    // The edges held move with the pointer, as far as the panel's least and largest size allow.
    QRect r = m_gesture.startGeometry;
    const QSize least = minimumSize();
    const QSize most = maximumSize();
    if (edges & Qt::LeftEdge) {
        r.setLeft(qBound(r.right() + 1 - most.width(), r.left() + delta.x(), r.right() + 1 - least.width()));
    } else if (edges & Qt::RightEdge) {
        r.setRight(qBound(r.left() - 1 + least.width(), r.right() + delta.x(), r.left() - 1 + most.width()));
    }
    if (edges & Qt::TopEdge) {
        r.setTop(
            qBound(r.bottom() + 1 - most.height(), r.top() + delta.y(), r.bottom() + 1 - least.height()));
    } else if (edges & Qt::BottomEdge) {
        r.setBottom(
            qBound(r.top() - 1 + least.height(), r.bottom() + delta.y(), r.top() - 1 + most.height()));
    }
    setGeometry(r);
}

void SpotlightPanel::showEdgeCursor(Qt::Edges edges, const QPoint& pos) {
    QWindow* window = windowHandle();
    if (!window) {
        return;
    }
    if (edges) {
        const bool falling =
            edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        const bool rising =
            edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge);
        const bool sideways = edges & (Qt::LeftEdge | Qt::RightEdge);
        window->setCursor(falling    ? Qt::SizeFDiagCursor
                          : rising   ? Qt::SizeBDiagCursor
                          : sideways ? Qt::SizeHorCursor
                                     : Qt::SizeVerCursor);
        m_edgeCursorShown = true;
    } else if (m_edgeCursorShown) {
        // Back to the cursor of whatever lies under the pointer.
        const QWidget* under = childAt(pos);
        window->setCursor(under ? under->cursor() : cursor());
        m_edgeCursorShown = false;
    }
}

bool SpotlightPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            emit escapePressed();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && edges) {
            startGesture(edges, mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_gesture.active) {
            followGesture(mouse->globalPosition().toPoint());
            return true;
        }
        if (mouse->buttons() == Qt::NoButton) {
            showEdgeCursor(edgesAt(mouse->position().toPoint()), mouse->position().toPoint());
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // Passed on all the same, so the window's own account of the pressed buttons ends too.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_gesture.active = false;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool SpotlightPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "xcb_generic_event_t" &&
        (static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80) == XCB_FOCUS_IN) {
        // Qt hears that a hidden window has lost the keyboard only a moment after the hiding. Shown
        // again before then, the keyboard's return is no news to Qt, which would leave the panel
        // without a focused control while it has the keyboard. Looked at once Qt has had its say.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && windowHandle() && QGuiApplication::focusWindow() == windowHandle() &&
                    QApplication::activeWindow() != this) {
                    QT_WARNING_PUSH
                    QT_WARNING_DISABLE_DEPRECATED
                    QApplication::setActiveWindow(this);
                    QT_WARNING_POP
                }
            },
            Qt::QueuedConnection);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void SpotlightPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    startGesture({}, event->globalPosition().toPoint());
    event->accept();
}

void SpotlightPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    // Only a panel that has had the keyboard can lose it: the activation of a window that was
    // just shown may arrive after other windows' news.
    if (isActiveWindow()) {
        m_hadFocus = true;
    } else if (m_hadFocus && isVisible() && !m_dismissing) {
        m_hadFocus = false;
        emit deactivated();
    }
}

void SpotlightPanel::setCompositingProbe(std::function<bool()> probe) {
    m_composites = std::move(probe);
    m_cutCorners = !(m_composites && m_composites());
    updateCornerMask();
}

bool SpotlightPanel::desktopComposites() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return true; // other platforms draw translucent windows themselves
    }
    // The screen number of the display name ("host:display.screen"), 0 when it has none.
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype dot = display.lastIndexOf(QLatin1Char('.'));
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const int screen = dot > colon ? display.mid(dot + 1).toInt() : 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void SpotlightPanel::updateCornerMask() {
    if (!m_cutCorners) {
        clearMask();
        return;
    }
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kPanelRadius, kPanelRadius);
    setMask(QRegion(plate.toFillPolygon().toPolygon()));
}

void SpotlightPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCornerMask();
}

void SpotlightPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kPanelRadius, kPanelRadius);
    p.fillPath(plate, palette().color(QPalette::Window));
    p.setPen(QPen(Style::primary(0.1), 0.5));
    p.drawPath(plate);
}

void SpotlightPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_watchingWindow && windowHandle()) {
        m_watchingWindow = true;
        windowHandle()->installEventFilter(this);
    }
}

void SpotlightPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_gesture.active = false;
}

} // namespace quelm
