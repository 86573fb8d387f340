#pragma once

#include "service/APIBaseURL.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quelm {

// Where a media reference of an answer is fetched, and whether the request may carry
// the bearer token.
struct ResolvedMediaURL {
    QUrl url;
    bool authed = false;
    bool operator==(const ResolvedMediaURL&) const = default;
};

// Percent-encodes a media path: ASCII letters and digits and !$&'()*+,-./:=_~@ stay,
// everything else (space, "%", "?", "#", non-ASCII…) becomes escapes of its UTF-8 bytes.
QString percentEncodeMediaPath(const QString& path);

// "/v1/media/" + the encoded path on the base URL's scheme, host and port (the base's own
// path is dropped). None when the path is empty or has a "." or ".." segment, since the
// server would resolve those to another endpoint that must not see the token.
std::optional<QUrl> mediaEndpointURL(const QString& mediaPath, const QUrl& base = apiBaseURL());

// Whether the token may go to url: same scheme, host and port as the base, and a path under
// "/v1/media/" with no dot segments (percent-encoded ones included).
bool isAuthorizedMediaURL(const QUrl& url, const QUrl& base = apiBaseURL());

// Same scheme, host and port (default ports filled in).
bool isSameOrigin(const QUrl& a, const QUrl& b);

// An image reference of an answer: "media:<path>" becomes the media endpoint (authed);
// http and https URLs are used as they are, authed only by the rule above; anything else
// (relative, file:, data:, …) is not fetched.
std::optional<ResolvedMediaURL> resolveMediaURL(const QUrl& rawURL, const QUrl& base = apiBaseURL());

} // namespace quelm
