#include "service/auth/AuthClient.h"

#include "service/APIBaseURL.h"
#include "core/DeleteLater.h"
#include "service/auth/AuthError.h"
#include "service/auth/DefaultBrowser.h"
#include "service/HTTP.h"
#include "service/json/JSONDecoder.h"
#include "service/auth/Keychain.h"
#include "service/auth/KeychainError.h"
#include "service/auth/LoopbackServer.h"
#include "service/auth/PKCE.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <exception>

namespace quelm {

// One refresh in progress. Every caller, the one that started it included, awaits
// `finished`; none of them owns the work, so no caller's fate can stop it.
class AuthClient::SharedRefresh : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::optional<Tokens> tokens;
    std::exception_ptr error;

signals:
    void finished();
};

namespace {

const auto kScope = QStringLiteral("openid profile email offline_access");
// Enough of a rejection body to tell what went wrong, not enough to flood the output.
constexpr qsizetype kLoggedBodyLimit = 200;

void log(const QString& text) {
    const QByteArray line = "[AuthClient] " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

QString bodyText(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    return decoder.hasError() ? QStringLiteral("unknown") : text;
}

QString capped(QString text) {
    if (text.size() > kLoggedBodyLimit) {
        qsizetype cut = kLoggedBodyLimit;
        if (text.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        text = text.left(cut) + QStringLiteral("…");
    }
    return text;
}

// The rejected-token body as it may appear in a diagnostic line: on one line, without
// the token that was presented (a service may echo it), and capped.
QString loggableBody(QString body, const QString& presentedToken) {
    if (!presentedToken.isEmpty()) {
        body.replace(presentedToken, QStringLiteral("[redacted]"));
    }
    body.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return capped(body);
}

// One form field: everything outside the query characters, and "&", "=" and "+", is
// percent-encoded; "/", ":", "?" and "@" stay as they are.
QByteArray formPair(const QString& name, const QString& value) {
    static const QByteArray kept = QByteArrayLiteral("!$'()*,;:@/?");
    return QUrl::toPercentEncoding(name, kept) + '=' + QUrl::toPercentEncoding(value, kept);
}

// The body of a refused token request as the user may see it: a service may echo the
// request, so no token, code or verifier it carried stays in, whether as sent or decoded.
QString shownBody(QString body, const QList<QPair<QString, QString>>& form) {
    for (const auto& [name, value] : form) {
        if (value.isEmpty() || (name != QLatin1String("refresh_token") && name != QLatin1String("code") &&
                                name != QLatin1String("code_verifier"))) {
            continue;
        }
        const QString sent = QString::fromLatin1(formPair(QString(), value).mid(1));
        body.replace(value, QStringLiteral("[redacted]"));
        body.replace(sent, QStringLiteral("[redacted]"));
    }
    return capped(body);
}

QByteArray formBody(const QList<QPair<QString, QString>>& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty()) {
            body += '&';
        }
        body += formPair(name, value);
    }
    return body;
}

QNetworkRequest formRequest(const QString& path) {
    QNetworkRequest request = HTTP::makeRequest(appendAPIPath(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

QUrl authorizeURL(const QString& redirectURI, const QString& challenge, const QString& state) {
    QUrl url = appendAPIPath(QStringLiteral("/auth/oauth2/authorize"));
    QUrlQuery query;
    query.setQueryItems({
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), AuthClient::clientId()},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("scope"), kScope},
        {QStringLiteral("state"), state},
    });
    url.setQuery(query);
    return url;
}

// The value of the first item `name`; nullopt when it is absent or empty.
std::optional<QString> firstValue(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == name) {
            if (value.isEmpty()) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

QList<QPair<QString, QString>> refreshForm(const QString& token) {
    return {
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), token},
        {QStringLiteral("client_id"), AuthClient::clientId()},
    };
}

QList<QPair<QString, QString>> codeForm(const QString& code, const QString& verifier,
                                        const QString& redirectURI) {
    return {
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("client_id"), AuthClient::clientId()},
    };
}

QList<QPair<QString, QString>> revokeForm(const QString& token) {
    return {
        {QStringLiteral("token"), token},
        {QStringLiteral("token_type_hint"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), AuthClient::clientId()},
    };
}

QString expiresText(const Tokens& tokens) {
    return QStringLiteral(", access expires_in=%1s").arg(tokens.expiresIn);
}

} // namespace

AuthClient::AuthClient(QObject* parent)
    : AuthClient(std::make_shared<Keychain>(), parent) {}

AuthClient::AuthClient(std::shared_ptr<TokenStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store)) {}

AuthClient::~AuthClient() = default;

QString AuthClient::clientId() {
    return QStringLiteral("quelm-apple");
}

QString AuthClient::refreshTokenAccount(const QUrl& base) {
    const auto origin = [](const QUrl& url) {
        QUrl o;
        o.setScheme(url.scheme().toLower());
        o.setHost(url.host().toLower());
        const int defaultPort = o.scheme() == QLatin1String("https") ? 443 : 80;
        if (url.port(defaultPort) != defaultPort) {
            o.setPort(url.port());
        }
        return o.toString();
    };
    const QString account = QStringLiteral("refresh_token");
    const QString own = origin(base);
    return own == origin(defaultAPIBaseURL()) ? account : account + QLatin1Char('@') + own;
}

QString AuthClient::refreshTokenAccount() {
    return refreshTokenAccount(apiBaseURL());
}

QString AuthClient::keychainWarningText() {
    return QCoreApplication::translate("AuthClient",
                                       "Your sign-in could not be saved to the system keychain; "
                                       "you will need to sign in again next time.");
}

std::optional<QString> AuthClient::takeKeychainWarning() {
    return std::exchange(m_keychainWarning, std::nullopt);
}

QCoro::Task<Tokens> AuthClient::login(CancelToken cancel) {
    QPointer<AuthClient> self(this);
    const std::shared_ptr<TokenStore> store = m_store;
    const auto wait = m_redirectWait;

    const QString verifier = PKCE::makeCodeVerifier();
    const QString challenge = PKCE::codeChallenge(verifier);
    const QString state = PKCE::makeCodeVerifier();

    std::unique_ptr<LoopbackServer, DeleteLater> server(new LoopbackServer);
    const quint16 port = server->start();
    // On every way out: accept no more connections and end a wait that is still open.
    struct Cleanup {
        LoopbackServer* server;
        ~Cleanup() {
            server->close();
            server->resolve(LoopbackError::timedOut());
        }
    } cleanup{server.get()};

    server->setExpectedState(state);
    // The user gave up on the browser (or another sign-in took over): stop listening now
    // rather than when the redirect wait runs out.
    cancel.onCancel(server.get(), [listener = server.get()] {
        listener->close();
        listener->resolve(LoopbackError::timedOut());
    });
    cancel.throwIfCancelled();
    const QString redirectURI = QStringLiteral("http://127.0.0.1:%1/callback").arg(port);
    // A desktop that finds no browser says so only after a moment: the wait ends then.
    const auto browserFailed = std::make_shared<bool>(false);
    if (!DefaultBrowser::open(authorizeURL(redirectURI, challenge, state), server.get(),
                              [listener = server.get(), browserFailed] {
                                  *browserFailed = true;
                                  listener->resolve(LoopbackError::timedOut());
                              })) {
        throw AuthError::browserUnavailable();
    }

    QUrl callback;
    try {
        callback = co_await server->waitForCallback(wait);
    } catch (const LoopbackError&) {
        cancel.throwIfCancelled();
        if (*browserFailed) {
            throw AuthError::browserUnavailable();
        }
        throw;
    }
    cancel.throwIfCancelled();
    if (!callback.isValid() || !callback.hasQuery()) {
        throw AuthError::missingCode();
    }
    const QUrlQuery query(callback);
    const auto returnedState = firstValue(query, QStringLiteral("state"));
    const auto code = firstValue(query, QStringLiteral("code"));
    if (!returnedState || !code) {
        throw AuthError::missingCode();
    }
    if (*returnedState != state) {
        throw AuthError::stateMismatch();
    }

    const Tokens tokens = co_await exchangeCode(*code, verifier, redirectURI);
    // A sign-in given up meanwhile must not leave its session behind.
    cancel.throwIfCancelled();

    bool stored = true;
    try {
        co_await store->save(refreshTokenAccount(), tokens.refreshToken);
    } catch (const KeychainError&) {
        stored = false;
    }
    if (self) {
        // Without the keychain this run keeps the token in memory; the next refresh uses
        // it and tries the keychain again.
        self->m_unsavedRefreshToken = stored ? std::nullopt : std::optional<QString>(tokens.refreshToken);
        self->m_keychainWarning = stored ? std::nullopt : std::optional<QString>(keychainWarningText());
    }
    if (stored) {
        log(QStringLiteral("login: success — stored refresh ") + expiresText(tokens));
    }
    co_return tokens;
}

QCoro::Task<Tokens> AuthClient::refresh() {
    QPointer<AuthClient> self(this);
    std::shared_ptr<SharedRefresh> shared = m_inFlightRefresh;
    const bool started = !shared;
    if (started) {
        shared = std::shared_ptr<SharedRefresh>(new SharedRefresh, DeleteLater{});
        m_inFlightRefresh = shared;
        m_refreshing = true;
        emit refreshingChanged(true);
        auto running = performRefresh(self, m_store, shared);
        Q_UNUSED(running);
    } else {
        log(QStringLiteral("refresh: joining in-flight task"));
    }

    if (!shared->done) {
        co_await qCoro(shared.get(), &SharedRefresh::finished);
    }
    if (started && self && self->m_inFlightRefresh == shared) {
        self->m_inFlightRefresh.reset();
    }
    if (shared->error) {
        std::rethrow_exception(shared->error);
    }
    // A copy: QCoro moves out of any non-const lvalue given to co_return, and every caller
    // needs the same tokens.
    co_return Tokens(*shared->tokens);
}

QCoro::Task<void> AuthClient::performRefresh(QPointer<AuthClient> self, std::shared_ptr<TokenStore> store,
                                             std::shared_ptr<SharedRefresh> refresh) {
    try {
        refresh->tokens = co_await refreshGrant(self, store);
    } catch (...) {
        refresh->error = std::current_exception();
    }
    refresh->done = true;
    if (self) {
        self->m_refreshing = false;
        emit self->refreshingChanged(false);
    }
    emit refresh->finished();
}

QCoro::Task<Tokens> AuthClient::refreshGrant(QPointer<AuthClient> self, std::shared_ptr<TokenStore> store) {
    const QString account = refreshTokenAccount();
    std::optional<QString> token = self ? self->m_unsavedRefreshToken : std::nullopt;
    if (token) {
        // The newest token never reached the keychain; try again before using it.
        bool saved = true;
        try {
            co_await store->save(account, *token);
        } catch (const KeychainError&) {
            saved = false;
        }
        if (saved && self && self->m_unsavedRefreshToken == token) {
            self->m_unsavedRefreshToken.reset();
        }
    } else {
        try {
            token = co_await store->read(account);
        } catch (const KeychainError&) {
            // A keychain that cannot be read holds no usable token.
            token.reset();
        }
    }
    if (!token || token->isEmpty()) {
        log(QStringLiteral("refresh: no token in Keychain → sessionExpired"));
        throw AuthError::sessionExpired();
    }

    std::optional<Tokens> tokens;
    // At most one more try, with a token another instance stored after this one was read.
    for (bool retried = false;; retried = true) {
        log(QStringLiteral("refresh: presenting token "));
        if (self) {
            self->m_lastRefreshToken = token;
        }
        std::optional<QString> rejection;
        try {
            tokens = co_await postToken(refreshForm(*token));
        } catch (const AuthError& error) {
            if (error.kind() != AuthError::Kind::Server ||
                !error.message().contains(QLatin1String("invalid_grant"))) {
                throw;
            }
            rejection = error.message();
        }
        if (!rejection) {
            break;
        }
        log(QStringLiteral("refresh: server rejected token — body: ") + loggableBody(*rejection, *token));
        if (self && self->m_unsavedRefreshToken == token) {
            self->m_unsavedRefreshToken.reset();
        }
        // Another instance of the same user may have rotated the token since it was read here;
        // the store then holds a newer one, which is that instance's and stays. Only the very
        // token the service refused goes.
        std::optional<QString> stored;
        bool readable = true;
        try {
            stored = co_await store->read(account);
        } catch (const KeychainError&) {
            readable = false;
        }
        if (readable && stored == token) {
            try {
                co_await store->remove(account);
            } catch (const KeychainError&) {
                // The token is dead either way; a leftover copy fails the same next time.
            }
        } else if (readable && stored && !stored->isEmpty() && !retried) {
            token = stored;
            continue;
        }
        throw AuthError::sessionExpired();
    }

    bool saved = true;
    try {
        co_await store->save(account, tokens->refreshToken);
    } catch (const KeychainError&) {
        saved = false;
    }
    if (self) {
        // The service has already retired the presented token: losing the rotated one
        // would end the session, so it stays in memory until the keychain takes it.
        self->m_unsavedRefreshToken = saved ? std::nullopt : std::optional<QString>(tokens->refreshToken);
        self->m_lastRefreshToken = tokens->refreshToken;
    }
    log(QStringLiteral("refresh: success — rotated to ") + expiresText(*tokens));
    co_return *tokens;
}

QCoro::Task<Tokens> AuthClient::postToken(Form form) {
    const HTTPResponse response = co_await HTTP::send(formRequest(QStringLiteral("/auth/oauth2/token")),
                                                      QByteArrayLiteral("POST"), formBody(form));
    if (response.status != 200) {
        throw AuthError::server(shownBody(bodyText(response.body), form));
    }
    co_return sharedJSONDecoder().decode<Tokens>(response.body);
}

QCoro::Task<Tokens> AuthClient::exchangeCode(QString code, QString verifier, QString redirectURI) {
    co_return co_await postToken(codeForm(code, verifier, redirectURI));
}

QCoro::Task<void> AuthClient::revoke(QString refreshToken) {
    const HTTPResponse response =
        co_await HTTP::send(formRequest(QStringLiteral("/auth/oauth2/revoke")), QByteArrayLiteral("POST"),
                            formBody(revokeForm(refreshToken)));
    Q_UNUSED(response);
}

} // namespace quelm

#include "AuthClient.moc"
