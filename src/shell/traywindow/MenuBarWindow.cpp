#include "shell/traywindow/MenuBarWindow.h"

#include "shell/traywindow/MenuBarRoot.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace quelm {

namespace {
constexpr int kAutoHideGraceMs = 300;
constexpr int kMargin = 6;
} // namespace

MenuBarWindow::MenuBarWindow(AppState& state, const ScreenRegistry& screens, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("menuBarWindow"));
    setWindowTitle(QStringLiteral("quelm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_root = new MenuBarRoot(state, screens, this);
    layout->addWidget(m_root);
    resize(sizeHint());
}

void MenuBarWindow::toggle(const QRect& anchor) {
    if (isVisible()) {
        hide();
        return;
    }
    if (m_sinceAutoHide.isValid() && m_sinceAutoHide.elapsed() < kAutoHideGraceMs) {
        return;
    }
    showAt(anchor);
}

void MenuBarWindow::showAt(const QRect& anchor) {
    const QPoint point = anchor.isValid() ? anchor.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    const QSize s = size().expandedTo(minimumSize());
    // Below the icon when it sits in a top panel, above it otherwise; clamped to the screen.
    int x = point.x() - s.width() / 2;
    int y = anchor.isValid() && anchor.center().y() > available.center().y()
                ? anchor.top() - s.height() - kMargin
                : (anchor.isValid() ? anchor.bottom() + kMargin : point.y() + kMargin);
    x = qBound(available.left() + kMargin, x, available.right() - s.width() - kMargin);
    y = qBound(available.top() + kMargin, y, available.bottom() - s.height() - kMargin);
    move(x, y);
    show();
    raise();
    activateWindow();
}

void MenuBarWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        hide();
        m_sinceAutoHide.start();
    }
}

void MenuBarWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace quelm
