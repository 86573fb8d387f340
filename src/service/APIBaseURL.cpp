/*
 * Works out the service's base URL once per process, from an environment value or the build's
 * default. It falls back to the default when the value is empty, invalid, or plain http to a host
 * other than this machine. It then joins REST paths onto that base in two ways: by URL resolution,
 * which replaces the base's path, or by appending to the base's path.
 */
#include "service/APIBaseURL.h"

#include <QHostAddress>

#include <cstdio>

#ifndef QUELM_DEFAULT_API_BASE_URL
#define QUELM_DEFAULT_API_BASE_URL "https://api.quelm.app"
#endif

namespace quelm {

QUrl defaultAPIBaseURL() {
    return QUrl(QStringLiteral(QUELM_DEFAULT_API_BASE_URL));
}

// Only the name localhost (in any case) or a literal IP address in the loopback range counts;
// setAddress does not resolve names, so any other host name is treated as not loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    if (!address.setAddress(host)) {
        return false;
    }
    return address.isLoopback();
}

QUrl makeAPIBaseURL(const std::optional<QString>& environmentValue) {
    if (!environmentValue || environmentValue->isEmpty()) {
        return defaultAPIBaseURL();
    }
    // Strict parsing turns a malformed value into an invalid URL, which falls back to the default
    // silently, with no line on standard error.
    const QUrl url(*environmentValue, QUrl::StrictMode);
    if (!url.isValid()) {
        return defaultAPIBaseURL();
    }
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !isLoopbackHost(url.host())) {
        std::fputs("quelm: QUELM_API_BASE_URL uses plain http for a host that is not this machine; "
                   "using the default service instead\n",
                   stderr);
        return defaultAPIBaseURL();
    }
    return url;
}

QUrl apiBaseURL() {
    // The static is initialised once per process; a variable that is set but empty still reaches
    // the empty check and gives the default.
    static const QUrl base = [] {
        if (!qEnvironmentVariableIsSet("QUELM_API_BASE_URL")) {
            return makeAPIBaseURL(std::nullopt);
        }
        return makeAPIBaseURL(qEnvironmentVariable("QUELM_API_BASE_URL"));
    }();
    return base;
}

QUrl resolveAPIPath(const QString& pathAndQuery, const QUrl& base) {
    const QUrl reference(pathAndQuery, QUrl::StrictMode);
    if (!reference.isValid()) {
        return {};
    }
    const QUrl resolved = base.resolved(reference);
    if (!resolved.isValid() || resolved.isRelative() || resolved.host().isEmpty()) {
        return {};
    }
    return resolved;
}

QUrl appendAPIPath(const QString& path, const QUrl& base) {
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/'))) {
        basePath.chop(1);
    }
    url.setPath(basePath + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace quelm
