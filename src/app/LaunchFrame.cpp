/*
 * A bare top-level window that fills whatever area it is asked to repaint with its palette's
 * window brush. It reopens at the geometry stored in the application's settings. It runs a
 * one-shot callback on the event-loop turn after its first paint.
 */
#include "app/LaunchFrame.h"

#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace quelm {

LaunchFrame::LaunchFrame(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("quelm"));
    WindowPlacement::restoreMainWindow(
        this, QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                  .value(WindowPlacement::mainWindowKey())
                  .toByteArray());
}

void LaunchFrame::setOnFirstPaint(std::function<void()> callback) {
    m_onFirstPaint = std::move(callback);
}

void LaunchFrame::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    if (!m_onFirstPaint) {
        return;
    }
    // std::exchange empties the member first, so later paints find no callback and it runs at most
    // once. The zero timer defers it until this paint has been delivered.
    QTimer::singleShot(0, this, [callback = std::exchange(m_onFirstPaint, nullptr)] {
        // The same line the state trace writes for the main window's pages.
        if (!qEnvironmentVariableIsEmpty("QUELM_TRACE_STATE")) {
            std::fputs("[StateTrace] main painted frame\n", stdout);
            std::fflush(stdout);
        }
        callback();
    });
}

} // namespace quelm
