#pragma once

#include "core/CancelToken.h"
#include "service/records/Me.h"
#include "session/SessionStatus.h"
#include "session/SignInActions.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quelm {

class APIClient;
class AuthClient;

// Who is signed in and how they got there: the start-up sign-in from the stored refresh
// token, the browser sign-in, "Try again", sign-out and an expired session.
//
// It knows nothing of the transcript, the conversation list or the stores. It says what
// happened to the session through its signals, in the order the rest of the application
// must react, and awaits the conversation list through the loader it is given. It is the
// status, and the sign-in and sign-out, the screens are handed.
class SessionController : public SessionStatus, public SignInActions {
    Q_OBJECT
public:
    // loadConversations is awaited once a sign-in has succeeded.
    SessionController(AuthClient* auth, APIClient* api, std::function<QCoro::Task<void>()> loadConversations,
                      QObject* parent = nullptr);

    // Notifies on every write.
    const AuthStatus& authStatus() const override { return m_authStatus; }
    bool didBootstrap() const { return m_didBootstrap; }
    std::optional<Workspace> currentWorkspace() const override;
    bool isAdmin() const override;
    // The signed-in user's id; absent unless signed in.
    std::optional<QString> signedInUserID() const;

    QCoro::Task<void> bootstrap(CancelToken cancel);
    // The start-up sign-in will find no stored token without asking the keychain.
    bool startsSignedOut() const;
    // The browser sign-in. A sign-in started before that still waits for its redirect (its tab
    // closed, say) waits no longer: only the newest one may change the session.
    QCoro::Task<void> signIn();
    // The user gives up on the browser sign-in that waits for its redirect: the wait ends, its
    // listener closes and the sign-in screen comes back. Nothing happens when none waits.
    void cancelSignIn();
    QCoro::Task<void> retrySignIn();
    QCoro::Task<void> signOut();
    void startSignIn() override;
    void startSignOut() override;
    // The signed-in user's identity changed in place (another workspace): the status turns to
    // logged in with it.
    void setLoggedIn(const Me& me);
    // The service refused the session in the middle of an operation.
    void expire();

signals:
    void didBootstrapChanged();

    // The start-up sign-in begins; what the last run left may be shown meanwhile.
    void startupBegan();
    // The service refused the stored session at start-up; the token is gone, and so must be
    // everything that belonged to it. Comes before the status turns to logged out.
    void storedSessionRefused();
    // Someone else signed in than the last sign-in of this process.
    void userReplaced();
    // A sign-in of userID completes; comes before the status turns to logged in.
    void userAdopted(const QString& userID);
    // The sign-in worked, but the refresh token could not be kept.
    void keychainWarning(const QString& text);
    // A sign-out begins: nothing may go on in the session's name meanwhile.
    void signOutBegan();
    // Comes right after the status turns to logged out and before didBootstrap is reset.
    void signedOut();

private:
    enum class StartupResult { NoStoredToken, Finished };

    QCoro::Task<StartupResult> startupSignIn(CancelToken cancel);
    QCoro::Task<Me> fetchStartupIdentity(CancelToken cancel);
    QCoro::Task<void> discardStoredSession();
    void adoptUser(const Me& me);
    void completeSignIn(const Me& me);

    void setAuthStatus(AuthStatus value);
    void setDidBootstrap(bool value);
    // Ends the wait of the browser sign-in in progress (its listener closes) and drops the
    // outcome of every sign-in started so far.
    void endPendingSignIn();

    AuthClient* m_auth;
    APIClient* m_api;
    std::function<QCoro::Task<void>()> m_loadConversations;

    AuthStatus m_authStatus;
    bool m_didBootstrap = false;
    // The user of the last sign-in in this process.
    std::optional<QString> m_lastUserID;
    // The error screen shows a failed start-up sign-in (not a failed browser sign-in).
    bool m_startupFailed = false;
    // Ends the browser sign-in's wait for its redirect; absent when none waits.
    std::optional<CancelToken> m_pendingSignIn;
    // Counts the browser sign-ins started and those ended from outside: a sign-in whose number
    // is no longer the current one leaves the session alone.
    quint64 m_signInGeneration = 0;
};

} // namespace quelm
