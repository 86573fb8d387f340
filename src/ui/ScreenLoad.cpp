#include "ui/ScreenLoad.h"

#include "core/Tasks.h"

#include <QEvent>
#include <QWidget>

namespace quelm {

namespace {

// A load hidden away before its turn came never starts.
QCoro::Task<void> runUnlessCancelled(ScreenLoad::Load load, CancelToken token) {
    if (token.isCancelled()) {
        co_return;
    }
    co_await load(token);
}

} // namespace

ScreenLoad::ScreenLoad(QWidget* screen, Load load, Start when)
    : QObject(screen)
    , m_load(std::move(load))
    , m_start(when) {
    screen->installEventFilter(this);
    if (screen->isVisible()) {
        start();
    }
}

ScreenLoad::~ScreenLoad() {
    cancel();
}

bool ScreenLoad::eventFilter(QObject* watched, QEvent* event) {
    // The window coming back from the task bar is not the screen coming into view, and going
    // there is not the screen leaving.
    if (watched == parent() && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            start();
        } else if (event->type() == QEvent::Hide) {
            cancel();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenLoad::restart() {
    if (static_cast<QWidget*>(parent())->isVisible()) {
        start();
    }
}

void ScreenLoad::start() {
    cancel();
    const CancelToken token;
    m_running = token;
    Load load = m_load;
    if (m_start == Start::AtOnce) {
        auto task = runUnlessCancelled(std::move(load), token);
        Q_UNUSED(task);
        return;
    }
    startTask(this, [load, token] { return runUnlessCancelled(load, token); });
}

void ScreenLoad::cancel() {
    if (m_running) {
        m_running->cancel();
        m_running.reset();
    }
}

} // namespace quelm
