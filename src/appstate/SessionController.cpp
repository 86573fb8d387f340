/*
 * Runs the session's life cycle: the start-up sign-in from a stored refresh token, the browser
 * sign-in, "Try again", sign-out and expiry, each reported through the auth status and signals.
 * bootstrap runs startupSignIn at most once until didBootstrap is reset; that reads the keychain,
 * refreshes, fetches the identity, and then either completes the sign-in or sorts the failure into
 * a refused session (stored token discarded) or a passing error (token kept for retry). Browser
 * sign-ins are guarded by m_signInGeneration and m_pendingSignIn, so a sign-in overtaken by
 * another, a cancel or a sign-out returns without touching the session. Every coroutine keeps a
 * QPointer to itself and checks it after each await, because the controller may be destroyed while
 * it waits.
 */
#include "appstate/SessionController.h"

#include "core/Tasks.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "service/auth/AuthError.h"
#include "service/auth/TokenStore.h"
#include "service/json/JSONDecoder.h"

#include <QPointer>

namespace quelm {

SessionController::SessionController(AuthClient* auth, APIClient* api,
                                     std::function<QCoro::Task<void>()> loadConversations, QObject* parent)
    : SessionStatus(parent)
    , m_auth(auth)
    , m_api(api)
    , m_loadConversations(std::move(loadConversations)) {}

// ---------------------------------------------------------------- computed values

std::optional<Workspace> SessionController::currentWorkspace() const {
    // Absent when not signed in, when the identity is unknown, or when it names no workspace.
    if (!m_authStatus.isLoggedIn() || !m_authStatus.me || !m_authStatus.me->workspaceId) {
        return std::nullopt;
    }
    const Me& me = *m_authStatus.me;
    for (const Workspace& ws : me.workspaces) {
        // If none of the listed workspaces has the identity's workspace id, the result is absent.
        if (ws.id == *me.workspaceId) {
            return ws;
        }
    }
    return std::nullopt;
}

bool SessionController::isAdmin() const {
    if (!m_authStatus.isLoggedIn() || !m_authStatus.me) {
        return false;
    }
    // A flag sent by the service wins; otherwise the role in the current workspace decides, and no
    // current workspace means not an admin.
    if (m_authStatus.me->isAdmin) {
        return *m_authStatus.me->isAdmin;
    }
    const auto ws = currentWorkspace();
    return ws && (ws->role == QLatin1String("owner") || ws->role == QLatin1String("admin"));
}

std::optional<QString> SessionController::signedInUserID() const {
    if (m_authStatus.isLoggedIn() && m_authStatus.me) {
        return m_authStatus.me->userId;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- start-up sign-in

QCoro::Task<void> SessionController::bootstrap(CancelToken cancel) {
    // A second call, even one made while the first still runs, returns at once; sign-out, expire
    // and a cancelled start-up reset the flag so the start-up can run again.
    if (m_didBootstrap) {
        co_return;
    }
    setDidBootstrap(true);
    emit startupBegan();
    const StartupResult result = co_await startupSignIn(cancel);
    // Finished means startupSignIn has already set the status itself, or deliberately left it
    // alone after a cancellation.
    if (result == StartupResult::NoStoredToken) {
        setAuthStatus(AuthStatus::loggedOut());
    }
}

bool SessionController::startsSignedOut() const {
    return m_auth->tokenStore().knownEmpty(AuthClient::refreshTokenAccount());
}

QCoro::Task<SessionController::StartupResult> SessionController::startupSignIn(CancelToken cancel) {
    QPointer<SessionController> self(this);
    std::optional<QString> stored;
    try {
        // A read that throws leaves stored absent, so it ends like having no token: NoStoredToken,
        // then logged out.
        stored = co_await m_auth->tokenStore().read(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
        // A keychain that cannot be read (a locked keyring its owner did not unlock, say) holds
        // nothing this start could use: it signs in afresh. The token stays where it is, for a
        // start that can read it.
    }
    if (!self) {
        co_return StartupResult::Finished;
    }
    if (!stored) {
        co_return StartupResult::NoStoredToken;
    }

    std::optional<Me> me;
    // The failure is kept and handled after the try block because co_await is not allowed inside a
    // catch handler, and discardStoredSession has to be awaited.
    std::exception_ptr failure;
    try {
        // The shared refresh is never cancelled for one waiter; the cancellation is
        // noticed once it has answered.
        const Tokens tokens = co_await m_auth->refresh();
        if (!self) {
            co_return StartupResult::Finished;
        }
        cancel.throwIfCancelled();
        // Set before the identity request so that request carries the new token.
        m_api->setAccessToken(tokens.accessToken);
        me = co_await fetchStartupIdentity(cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return StartupResult::Finished;
    }

    if (failure) {
        bool rejected = false;
        QString description;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // Cancellation resets didBootstrap and sets no status, so the next bootstrap runs the
            // whole start-up again.
            if (isCancellation(e)) {
                // Nobody waits for the answer any more; the session is still good, and
                // the next root view to appear tries again.
                setDidBootstrap(false);
                co_return StartupResult::Finished;
            }
            rejected = isSessionExpired(e);
            description = describeError(e);
        }
        if (rejected) {
            // Awaited before the signal and the status change, so listeners hear of the refusal
            // only once the token is gone.
            co_await discardStoredSession();
            if (!self) {
                co_return StartupResult::Finished;
            }
            emit storedSessionRefused();
            setAuthStatus(AuthStatus::loggedOut());
        } else {
            // No network or a failing service says nothing about the session: keep the
            // token and the cached conversation, and let "Try again" retry.
            m_startupFailed = true;
            setAuthStatus(AuthStatus::error(description));
        }
        co_return StartupResult::Finished;
    }

    // completeSignIn emits userReplaced/userAdopted before the status turns logged in, and the
    // conversations load only after that.
    completeSignIn(*me);
    co_await m_loadConversations();
    co_return StartupResult::Finished;
}

QCoro::Task<Me> SessionController::fetchStartupIdentity(CancelToken cancel) {
    const HTTPResponse response = co_await m_api->perform(QStringLiteral("GET"), QStringLiteral("/v1/me"),
                                                          std::nullopt, std::nullopt, cancel);
    if (response.status == 401) {
        // Refused even right after a successful refresh: the session is gone.
        throw AuthError::sessionExpired();
    }
    // A body that fails to decode throws here and reaches startupSignIn like any other failure.
    co_return sharedJSONDecoder().decode<Me>(response.body);
}

QCoro::Task<void> SessionController::discardStoredSession() {
    TokenStore& store = m_auth->tokenStore();
    QPointer<AuthClient> auth(m_auth);
    std::optional<QString> stored;
    try {
        stored = co_await store.read(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
    }
    // Example: the keychain holds "B" while this process last refreshed with "A"; another instance
    // wrote "B", so it is neither revoked nor removed. With no last refresh token known, the
    // discard goes ahead.
    if (stored && auth && auth->lastRefreshToken() && *stored != *auth->lastRefreshToken()) {
        // Stored by another instance of the program after this one's refresh failed: that
        // instance's session, not this one's to end.
        co_return;
    }
    if (stored && auth) {
        try {
            co_await auth->revoke(*stored);
        } catch (const std::exception&) {
            // The service may be unreachable; the token goes from this machine anyway.
        }
    }
    try {
        // Runs even when the read failed and nothing was revoked; a failed removal is ignored so
        // sign-out still finishes.
        co_await store.remove(AuthClient::refreshTokenAccount());
    } catch (const std::exception&) {
    }
}

void SessionController::adoptUser(const Me& me) {
    // The first sign-in in the process has no earlier user, so no userReplaced; u1 and then u2
    // gives userReplaced, then userAdopted("u2").
    if (m_lastUserID && *m_lastUserID != me.userId) {
        emit userReplaced();
    }
    m_lastUserID = me.userId;
    emit userAdopted(me.userId);
}

void SessionController::completeSignIn(const Me& me) {
    // Cleared so a later "Try again" does not retry the start-up path.
    m_startupFailed = false;
    adoptUser(me);
    setAuthStatus(AuthStatus::loggedIn(me));
}

// ---------------------------------------------------------------- interactive sign-in and out

QCoro::Task<void> SessionController::signIn() {
    QPointer<SessionController> self(this);
    endPendingSignIn();
    // Read after endPendingSignIn has raised the counter, so this sign-in holds the newest number.
    const quint64 generation = m_signInGeneration;
    const CancelToken cancel;
    m_pendingSignIn = cancel;
    m_startupFailed = false;
    setAuthStatus(AuthStatus::authenticating());
    std::optional<Me> me;
    QString failure;
    try {
        const Tokens tokens = co_await m_auth->login(cancel);
        // Another sign-in, a cancel or a sign-out meanwhile raised the counter: the token this
        // login produced is not installed.
        if (!self || generation != m_signInGeneration) {
            co_return;
        }
        // The redirect has arrived, so cancelSignIn turns into a no-op while the identity is
        // fetched.
        m_pendingSignIn.reset();
        m_api->setAccessToken(tokens.accessToken);
        me = co_await m_api->fetchMe();
    } catch (const std::exception& e) {
        failure = describeError(e);
    }
    if (!self || generation != m_signInGeneration) {
        // Given up or overtaken by another sign-in or a sign-out meanwhile.
        co_return;
    }
    m_pendingSignIn.reset();
    // No identity means login or fetchMe threw, and failure holds its description.
    if (!me) {
        setAuthStatus(AuthStatus::error(failure));
        co_return;
    }
    completeSignIn(*me);
    if (const auto warning = m_auth->takeKeychainWarning()) {
        emit keychainWarning(*warning);
    }
    co_await m_loadConversations();
}

void SessionController::cancelSignIn() {
    if (!m_pendingSignIn) {
        return;
    }
    endPendingSignIn();
    setAuthStatus(AuthStatus::loggedOut());
}

QCoro::Task<void> SessionController::retrySignIn() {
    // Only a failed start-up retries with the stored token; if that token can no longer be read,
    // NoStoredToken falls through to the browser sign-in.
    if (m_startupFailed) {
        m_startupFailed = false;
        setAuthStatus(AuthStatus::bootstrapping());
        const StartupResult result = co_await startupSignIn(CancelToken());
        // Finished covers success and failure alike; neither goes on to the browser sign-in.
        if (result == StartupResult::Finished) {
            co_return;
        }
    }
    co_await signIn();
}

QCoro::Task<void> SessionController::signOut() {
    QPointer<SessionController> self(this);
    // Emitted first, so listeners stop acting in the session's name before the token is revoked.
    emit signOutBegan();
    endPendingSignIn();
    co_await discardStoredSession();
    if (!self) {
        co_return;
    }
    // Order the header promises: token dropped, status logged out, signedOut, then didBootstrap
    // reset.
    m_api->setAccessToken(std::nullopt);
    setAuthStatus(AuthStatus::loggedOut());
    emit signedOut();
    setDidBootstrap(false);
    m_startupFailed = false;
}

void SessionController::startSignIn() {
    startTask(this, [this] { return signIn(); });
}

void SessionController::startSignOut() {
    startTask(this, [this] { return signOut(); });
}

void SessionController::setLoggedIn(const Me& me) {
    setAuthStatus(AuthStatus::loggedIn(me));
}

// Unlike signOut, the stored refresh token is kept and no sign-out signals are emitted.
void SessionController::expire() {
    m_api->setAccessToken(std::nullopt);
    setAuthStatus(AuthStatus::loggedOut());
    setDidBootstrap(false);
}

void SessionController::endPendingSignIn() {
    if (m_pendingSignIn) {
        m_pendingSignIn->cancel();
        m_pendingSignIn.reset();
    }
    // Raised even when nothing waits, so a sign-in already past its redirect (fetching the
    // identity) is dropped as well.
    ++m_signInGeneration;
}

// ---------------------------------------------------------------- setters

void SessionController::setAuthStatus(AuthStatus value) {
    m_authStatus = std::move(value);
    // Emits on every write, even an equal value, unlike setDidBootstrap.
    emit authStatusChanged();
}

void SessionController::setDidBootstrap(bool value) {
    if (m_didBootstrap == value) {
        return;
    }
    m_didBootstrap = value;
    emit didBootstrapChanged();
}

} // namespace quelm
