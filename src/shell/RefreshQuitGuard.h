#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QSocketNotifier;

namespace quelm {

class AuthClient;

// Holds the end of the program back while a token refresh is on its way. The service retires the
// presented refresh token as it answers: a program that ended before it had stored the new one
// would find only the retired one at its next start and sign the user out. A quit (the menu, the
// last window closed) and the end signals (SIGTERM, SIGINT, SIGHUP) wait for the refresh to settle;
// with no refresh running they act at once. An end signal is handled on the event loop, never
// inside the signal handler, so that `end` can first write what is still pending; a second one
// that arrives meanwhile ends the program there and then.
class RefreshQuitGuard : public QObject {
    Q_OBJECT
public:
    // quit: ends the event loop; end: ends the process for a signal (endProcess unless given).
    explicit RefreshQuitGuard(AuthClient& auth, QObject* parent = nullptr,
                              std::function<void()> quit = {}, std::function<void(int)> end = {});
    ~RefreshQuitGuard() override;

    // Ends the process as `signal` does by default.
    static void endProcess(int signal);

    bool isHolding() const { return m_quitHeld || m_signalHeld != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSignal();
    void onRefreshingChanged(bool refreshing);
    void endForSignal();

    QPointer<AuthClient> m_auth;
    std::function<void()> m_quit;
    std::function<void(int)> m_end;
    QSocketNotifier* m_notifier = nullptr;
    bool m_quitHeld = false;
    int m_signalHeld = 0;
};

} // namespace quelm
