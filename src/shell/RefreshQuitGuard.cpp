/*
 * Holds back the program's end while the AuthClient is refreshing a token. The constructor filters
 * the application's Quit event and installs handlers for SIGTERM, SIGINT and SIGHUP. These
 * handlers only set an atomic flag and write the signal number into a pipe, which a socket
 * notifier reads on the event loop. When refreshingChanged reports false, a held signal ends the
 * process first; otherwise a held quit runs.
 */
#include "shell/RefreshQuitGuard.h"

#include "service/auth/AuthClient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quelm {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What the signal handler may touch: a flag and a pipe to the event loop.
std::atomic<bool> g_signalPending{false};
int g_pipe[2] = {-1, -1};

extern "C" void onEndSignal(int signal) {
    // exchange returns the previous value. True means an earlier signal is still held, since only
    // endForSignal clears the flag.
    if (g_signalPending.exchange(true)) {
        // The first one is still being handled (or the event loop does not run): end now.
        RefreshQuitGuard::endProcess(signal);
        return;
    }
    // write may change errno under the interrupted code, so it is saved and restored. The byte
    // carries the signal number to onSignal.
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

RefreshQuitGuard::RefreshQuitGuard(AuthClient& auth, QObject* parent, std::function<void()> quit,
                                   std::function<void(int)> end)
    : QObject(parent)
    , m_auth(&auth)
    , m_quit(quit ? std::move(quit) : [] { QCoreApplication::quit(); })
    , m_end(end ? std::move(end) : endProcess) {
    connect(&auth, &AuthClient::refreshingChanged, this, &RefreshQuitGuard::onRefreshingChanged);
    QCoreApplication::instance()->installEventFilter(this);
    // The pipe is made once per process and reused by later guards. If it cannot be made, no
    // handlers are installed and the signals keep their previous action.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RefreshQuitGuard::onSignal);
    for (const int signal : kSignals) {
        std::signal(signal, onEndSignal);
    }
}

RefreshQuitGuard::~RefreshQuitGuard() {
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
    g_signalPending = false;
}

void RefreshQuitGuard::endProcess(int signal) {
    // The default action is restored first, so raise ends the process instead of entering
    // onEndSignal again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool RefreshQuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && m_auth &&
        m_auth->isRefreshing()) {
        // The quit is swallowed here and replayed through m_quit once the refresh settles.
        m_quitHeld = true;
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RefreshQuitGuard::onSignal() {
    char byte = 0;
    // The pipe is non-blocking, so read fails once it is empty. Only the last signal number read
    // is kept.
    while (::read(g_pipe[0], &byte, 1) == 1) {
        m_signalHeld = byte;
    }
    if (m_signalHeld != 0 && !(m_auth && m_auth->isRefreshing())) {
        endForSignal();
    }
}

void RefreshQuitGuard::endForSignal() {
    // m_signalHeld is cleared before end runs. The handler's flag is cleared only after end
    // returns, when end did not end the process.
    m_end(std::exchange(m_signalHeld, 0));
    g_signalPending = false;
}

void RefreshQuitGuard::onRefreshingChanged(bool refreshing) {
    if (refreshing) {
        return;
    }
    // The new token is stored (or the refresh failed): what was held back goes ahead.
    if (m_signalHeld != 0) {
        endForSignal();
        return;
    }
    // A held signal takes precedence, so a quit is replayed only when no signal waits.
    if (std::exchange(m_quitHeld, false)) {
        m_quit();
    }
}

} // namespace quelm
