#pragma once

#include "core/CancelToken.h"
#include "service/auth/Tokens.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quelm {

class TokenStore;

// Sign-in through the browser (authorization code with PKCE, completed on a loopback
// listener), the refresh shared by concurrent callers, and revocation. The refresh
// token lives in the token store; the access token is only handed to the caller.
class AuthClient : public QObject {
    Q_OBJECT
public:
    // Uses the system keychain.
    explicit AuthClient(QObject* parent = nullptr);
    explicit AuthClient(std::shared_ptr<TokenStore> store, QObject* parent = nullptr);
    ~AuthClient() override;

    static QString clientId(); // "quelm-apple"
    // The store's account of the refresh token for the service at `base`: "refresh_token" for
    // the default service; any other service's token is kept apart, under an account naming
    // its origin, so a demo or staging sign-in never replaces or deletes the real one.
    static QString refreshTokenAccount(const QUrl& base);
    static QString refreshTokenAccount(); // for this process's base URL
    static QString keychainWarningText(); // what the user reads when the keychain refused

    TokenStore& tokenStore() { return *m_store; }

    // The interactive sign-in: opens the authorize page in the default browser and waits
    // for the redirect. When the service issued tokens but the keychain refused them, the
    // sign-in still succeeds for this run and takeKeychainWarning() says so. Cancelling ends
    // the wait and closes the listener; the sign-in then throws a cancellation and stores
    // nothing.
    QCoro::Task<Tokens> login(CancelToken cancel = CancelToken());

    // The refresh-token grant; concurrent callers share one token request.
    // Throws AuthError::sessionExpired() when there is no token or the service refuses it.
    virtual QCoro::Task<Tokens> refresh();

    // Revokes a refresh token at the service. Only a transport failure throws.
    QCoro::Task<void> revoke(QString refreshToken);

    // How long login() waits for the browser's redirect (300 s).
    void setRedirectWait(std::chrono::milliseconds wait) { m_redirectWait = wait; }

    // The warning of the last sign-in whose refresh token could not be stored, once.
    std::optional<QString> takeKeychainWarning();

    // True from the start of a refresh until its answer is stored (or it failed). The service
    // retires the presented token as it answers, so the program must not end in between.
    bool isRefreshing() const { return m_refreshing; }

    // The refresh token this client's refreshes last presented or received. A stored token
    // other than this one was written by another instance of the program since.
    std::optional<QString> lastRefreshToken() const { return m_lastRefreshToken; }

signals:
    void refreshingChanged(bool refreshing);

private:
    class SharedRefresh;
    using Form = QList<QPair<QString, QString>>;

    static QCoro::Task<void> performRefresh(QPointer<AuthClient> self, std::shared_ptr<TokenStore> store,
                                            std::shared_ptr<SharedRefresh> refresh);
    static QCoro::Task<Tokens> refreshGrant(QPointer<AuthClient> self, std::shared_ptr<TokenStore> store);
    static QCoro::Task<Tokens> postToken(Form form);
    static QCoro::Task<Tokens> exchangeCode(QString code, QString verifier, QString redirectURI);

    std::shared_ptr<TokenStore> m_store;
    std::shared_ptr<SharedRefresh> m_inFlightRefresh;
    // A refresh token newer than the stored one, kept while the keychain refuses it.
    std::optional<QString> m_unsavedRefreshToken;
    std::optional<QString> m_keychainWarning;
    std::optional<QString> m_lastRefreshToken;
    bool m_refreshing = false;
    std::chrono::milliseconds m_redirectWait{std::chrono::seconds(300)};
};

} // namespace quelm
