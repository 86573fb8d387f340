#include "shell/traywindow/MenuBarWindow.h"

#include "shell/traywindow/MenuBarRoot.h"
#include "ui/WindowPlacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace quelm {

namespace {
constexpr int kAutoHideGraceMs = 300;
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
    m_anchor = anchor;
    m_fallback = QCursor::pos();
    // Laid out first: the chat screen's minimum makes the window wider than its size hint, and
    // a place worked out for the smaller size would push the right edge off the screen.
    if (layout()) {
        layout()->activate();
    }
    QSize s = size().expandedTo(minimumSizeHint()).expandedTo(minimumSize());
    if (const QScreen* screen = screenForAnchor()) {
        s = s.boundedTo(screen->availableGeometry().size());
    }
    resize(s);
    place();
    show();
    raise();
    activateWindow();
}

QScreen* MenuBarWindow::screenForAnchor() const {
    const QPoint point = m_anchor.isValid() && !m_anchor.isEmpty() ? m_anchor.center() : m_fallback;
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

void MenuBarWindow::place() {
    if (const QScreen* screen = screenForAnchor()) {
        move(WindowPlacement::nearAnchor(m_anchor, m_fallback, frameGeometry().size(),
                                         screen->availableGeometry()));
    }
}

void MenuBarWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A page that grows the window after it showed (the chat screen replacing the sign-in) must
    // not carry it past the screen's edge.
    if (isVisible()) {
        place();
    }
}

void MenuBarWindow::keyPressEvent(QKeyEvent* event) {
    // Keys no control used reach the window: Escape dismisses it, as a click elsewhere does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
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
