#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quelm {

// The service's base URL, fixed on first use for the life of the process.
QUrl apiBaseURL();

// The default base URL of this build (scheme and host only).
QUrl defaultAPIBaseURL();

// The choice made on first use, from the value of QUELM_API_BASE_URL (nullopt when unset).
// Plain http is accepted only for loopback hosts, so tokens never cross a network in clear;
// any other http host falls back to the default with one line on standard error.
QUrl makeAPIBaseURL(const std::optional<QString>& environmentValue);

// A REST or chat path ("/v1/...", possibly with a query) resolved against the base URL:
// scheme, host and port from the base, path and query from the reference. An invalid
// result is an empty QUrl.
QUrl resolveAPIPath(const QString& pathAndQuery, const QUrl& base = apiBaseURL());

// An OAuth endpoint ("/auth/oauth2/...") appended after whatever path the base URL has.
QUrl appendAPIPath(const QString& path, const QUrl& base = apiBaseURL());

bool isLoopbackHost(const QString& host);

} // namespace quelm
