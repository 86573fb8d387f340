#include "shell/panels/SpotlightPanel.h"

#include "ui/Motion.h"
#include "ui/Style.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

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
    emit shownChanged(true);
}

void SpotlightPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit shownChanged(false);
}

} // namespace quelm
