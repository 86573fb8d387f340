#include "shell/BootstrapTask.h"

#include "appstate/AppState.h"

#include <QTimer>
#include <QWidget>

namespace quelm {

BootstrapTask::BootstrapTask(AppState& state, QWidget* window)
    : QObject(window)
    , m_state(state)
    , m_window(window) {
    m_resume = connect(m_state.session(), &SessionController::didBootstrapChanged, this,
                       &BootstrapTask::resumeIfAbandoned);
}

BootstrapTask::~BootstrapTask() {
    // The window is going: whatever the cancellation sets off must not come back here.
    disconnect(m_resume);
    cancel();
}

void BootstrapTask::start() {
    cancel();
    CancelToken token;
    m_token = token;
    AppState* state = &m_state;
    if (state->session()->startsSignedOut()) {
        // Nothing stored to ask the keychain for: the start-up is over before the window's first
        // paint, which is then the sign-in screen rather than a spinner gone a moment later.
        auto task = state->session()->bootstrap(token);
        Q_UNUSED(task);
        return;
    }
    // Started on the next turn, like every task; a start cancelled before then (the window
    // hid at once, or this window started again) never begins, so it cannot take the
    // start-up's one-time flag from the start that replaced it.
    QTimer::singleShot(0, this, [state, token] {
        if (!token.isCancelled()) {
            auto task = state->session()->bootstrap(token);
            Q_UNUSED(task);
        }
    });
}

void BootstrapTask::cancel() {
    if (m_token) {
        m_token->cancel();
        m_token.reset();
    }
}

void BootstrapTask::resumeIfAbandoned() {
    // Sign-out and an expired session also clear the flag, but they leave the sign-in
    // screen, not the spinner; only a cancelled start-up leaves it still bootstrapping.
    if (!m_state.session()->didBootstrap() &&
        m_state.session()->authStatus().kind == AuthStatus::Kind::Bootstrapping && m_window->isVisible()) {
        start();
    }
}

} // namespace quelm
