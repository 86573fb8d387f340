/*
 * Decides where a media reference is fetched and whether the bearer token may go with it.
 * percentEncodeMediaPath() escapes a path byte by byte from UTF-8, and mediaEndpointURL() places
 * it under /v1/media/ on the base's scheme, host and port. isAuthorizedMediaURL() applies the
 * origin and path rules to plain http(s) URLs. resolveMediaURL() joins these: media: references
 * always get an authed endpoint, while other http(s) URLs keep their form.
 */
#include "media/ResolvedMediaURL.h"

#include <QByteArray>

namespace quelm {

namespace {

// '%' is not allowed, so an existing escape is encoded again: "%2e" becomes "%252e".
bool isPathAllowed(uchar c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '=':
    case '_':
    case '~':
    case '@':
        return true;
    default:
        return false;
    }
}

bool isHTTPScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int effectivePort(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) {
        return url.port(443);
    }
    if (url.scheme() == QLatin1String("http")) {
        return url.port(80);
    }
    return url.port();
}

// Dot segments in any spelling the server might decode ("%2e", "%2E").
bool hasDotSegment(const QString& encodedPath) {
    // Decoding before splitting catches "%2e%2e", and a decoded "%2F" also splits segments.
    const QString decoded = QUrl::fromPercentEncoding(encodedPath.toUtf8());
    const auto segments = decoded.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return true;
        }
    }
    return false;
}

} // namespace

QString percentEncodeMediaPath(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto c = static_cast<uchar>(ch);
        if (isPathAllowed(c)) {
            out.append(ch);
        } else {
            out.append('%');
            // High nibble, then low: a space (0x20) becomes "%20", and "é" (UTF-8 C3 A9) becomes
            // "%C3%A9".
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return QString::fromLatin1(out);
}

std::optional<QUrl> mediaEndpointURL(const QString& mediaPath, const QUrl& base) {
    // A hostless base cannot form an origin.
    if (mediaPath.isEmpty() || base.host().isEmpty()) {
        return std::nullopt;
    }
    const QString encoded = percentEncodeMediaPath(mediaPath);
    const QString path = QStringLiteral("/v1/media/") + encoded;
    // '.' and '/' survive encoding, so "a/../b" is still caught here.
    if (hasDotSegment(path)) {
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    // The base's port is copied, or -1 when it has none.
    url.setPort(base.port());
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

bool isSameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && !a.host().isEmpty() &&
           effectivePort(a) == effectivePort(b);
}

bool isAuthorizedMediaURL(const QUrl& url, const QUrl& base) {
    // An invalid URL still answers scheme(), host() and path() from what it could parse, but it
    // is not what a request would be sent to, so nothing about it is vouched for.
    if (!url.isValid() || !isHTTPScheme(url.scheme()) || !isSameOrigin(url, base)) {
        return false;
    }
    // The encoded path lets hasDotSegment see percent escapes.
    const QString path = url.path(QUrl::FullyEncoded);
    return path.startsWith(QLatin1String("/v1/media/")) && !hasDotSegment(path);
}

std::optional<ResolvedMediaURL> resolveMediaURL(const QUrl& rawURL, const QUrl& base) {
    if (rawURL.isEmpty() || !rawURL.isValid()) {
        return std::nullopt;
    }
    if (rawURL.scheme() == QLatin1String("media")) {
        // "media:img/a.png" leaves "img/a.png".
        QString rest = rawURL.toString(QUrl::FullyEncoded);
        rest.remove(QLatin1String("media:"));
        if (rest.isEmpty()) {
            return std::nullopt;
        }
        const auto url = mediaEndpointURL(rest, base);
        if (!url) {
            return std::nullopt;
        }
        return ResolvedMediaURL{*url, true};
    }
    if (!isHTTPScheme(rawURL.scheme()) || rawURL.host().isEmpty()) {
        return std::nullopt;
    }
    // Other http(s) URLs are fetched as given, carrying the token only when they fall under the
    // base's media endpoint.
    return ResolvedMediaURL{rawURL, isAuthorizedMediaURL(rawURL, base)};
}

} // namespace quelm
