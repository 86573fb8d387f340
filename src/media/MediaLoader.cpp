#include "media/MediaLoader.h"

#include "service/HTTP.h"
#include "core/errors/URLError.h"

#include <QNetworkRequest>

namespace quelm {

namespace {

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

MediaLoader::MediaLoader(TokenProvider accessToken, QObject* parent)
    : QObject(parent)
    , m_accessToken(std::move(accessToken)) {}

QCoro::Task<QByteArray> MediaLoader::data(ResolvedMediaURL target, CancelToken cancel) {
    const QUrl first = target.url;
    // The token is decided once, for the first request; a hop to another origin (a scheme
    // change included) drops it for that hop and every later one.
    std::optional<QString> token;
    if (target.authed && m_accessToken) {
        token = m_accessToken();
    }
    QUrl url = first;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
            throw URLError(URLError::Code::BadURL);
        }
        if (token && !isSameOrigin(url, first)) {
            token.reset();
        }
        QNetworkRequest request = HTTP::makeRequest(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (token) {
            request.setRawHeader("Authorization", QByteArray("Bearer ") + token->toUtf8());
        }
        // The call stays out of the co_await expression: g++ 12 destroys temporaries of
        // such an expression twice.
        auto send = HTTP::send(request, QByteArrayLiteral("GET"), std::nullopt, cancel);
        HTTPResponse response = co_await std::move(send);
        cancel.throwIfCancelled();
        if (isRedirect(response.status)) {
            const QByteArray location = response.header("Location");
            const QUrl next = url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
            if (location.isEmpty() || !next.isValid()) {
                throw URLError(URLError::Code::BadServerResponse);
            }
            url = next;
            continue;
        }
        if (response.status < 200 || response.status > 299) {
            throw URLError(URLError::Code::BadServerResponse);
        }
        co_return response.body;
    }
    throw URLError(URLError::Code::Other, QStringLiteral("Too many redirects"));
}

} // namespace quelm
