// Media URL resolution, the one place that decides whether an image request carries the token.
//
// Input: a base URL, then a reference as it appears in an answer (and a media path), separated
// by a "--8<--" line. Property: whenever the token would be attached, the URL is on the API's own
// origin (scheme, host, port), its path is under "/v1/media/" and has no dot segment, decoded or
// not; and all of that still holds for the URL as it goes on the wire, parsed again by a server.
#include "support/FuzzSupport.h"

#include "media/ResolvedMediaURL.h"

#include <QUrl>

#include <cstdint>

using namespace quelm;

namespace {

bool hasDotSegment(const QString& path) {
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return true;
        }
    }
    return false;
}

int effectivePort(const QUrl& url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The checks a request with the token must pass, on the URL as the client holds it and on the
// bytes it sends (target and Host), read back the way a server reads them.
void checkTokenURL(const QUrl& url, const QUrl& base, const char* where) {
    const QString detail = QStringLiteral("%1: %2 (base %3)")
                               .arg(QLatin1String(where), QString::fromLatin1(url.toEncoded()),
                                    QString::fromLatin1(base.toEncoded()));
    fuzz::check(url.isValid(), "an authed URL is valid", detail);
    const QByteArray wire = url.toEncoded();
    const QUrl sent = QUrl::fromEncoded(wire, QUrl::StrictMode);
    for (const QUrl& u : {url, sent}) {
        fuzz::check(u.isValid(), "the URL as sent parses again", detail);
        fuzz::check(u.scheme() == base.scheme(), "the token goes only to the API's scheme", detail);
        fuzz::check(u.host() == base.host(), "the token goes only to the API's host", detail);
        fuzz::check(effectivePort(u) == effectivePort(base), "the token goes only to the API's port", detail);
        fuzz::check(u.userInfo().isEmpty(), "an authed URL carries no user info", detail);
        const QString encodedPath = u.path(QUrl::FullyEncoded);
        fuzz::check(encodedPath.startsWith(QLatin1String("/v1/media/")), "an authed path is under /v1/media/",
                    detail);
        fuzz::check(!hasDotSegment(encodedPath), "an authed path has no dot segment", detail);
        fuzz::check(!hasDotSegment(QUrl::fromPercentEncoding(encodedPath.toLatin1())),
                    "an authed path has no dot segment once decoded", detail);
        fuzz::check(isAuthorizedMediaURL(u, base), "the URL as sent is still authorised", detail);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz::splitInput(data, size, 3);
    const QUrl base(QString::fromUtf8(parts[0]), QUrl::StrictMode);
    // Only bases the app accepts: an absolute http(s) URL with a host.
    if (!base.isValid() || base.host().isEmpty() ||
        (base.scheme() != QLatin1String("https") && base.scheme() != QLatin1String("http"))) {
        return 0;
    }
    const QString reference = QString::fromUtf8(parts[1]);
    for (const QUrl& raw :
         {QUrl(reference), QUrl(reference, QUrl::StrictMode), QUrl::fromEncoded(parts[1])}) {
        const std::optional<ResolvedMediaURL> resolved = resolveMediaURL(raw, base);
        if (resolved && resolved->authed) {
            checkTokenURL(resolved->url, base, "resolveMediaURL");
        }
        if (resolved) {
            fuzz::check(resolved->authed == isAuthorizedMediaURL(resolved->url, base),
                        "authed exactly when the URL is authorised",
                        QString::fromLatin1(resolved->url.toEncoded()));
        }
        if (isAuthorizedMediaURL(raw, base)) {
            checkTokenURL(raw, base, "isAuthorizedMediaURL");
        }
    }
    if (const std::optional<QUrl> endpoint = mediaEndpointURL(QString::fromUtf8(parts[2]), base)) {
        checkTokenURL(*endpoint, base, "mediaEndpointURL");
    }
    return 0;
}
