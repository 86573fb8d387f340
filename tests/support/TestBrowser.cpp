/*
 * Acts as the desktop's http URL handler during a test, so a sign-in flow that opens a browser
 * runs without one. The constructor registers openUrl with QDesktopServices and the destructor
 * removes it again. Each opened URL is recorded and then loaded one event-loop turn later by
 * visit. visit fetches the URL with manual redirects, follows 3xx Location headers and the page's
 * continue link, and stops at a loopback /callback URL, whose status and body it stores before
 * emitting callbackLoaded. A hop counter ends any chain after ten follows.
 */
#include "TestBrowser.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QRegularExpression>

namespace quelm::test {

TestBrowser::TestBrowser(QObject* parent)
    : QObject(parent) {
    // QDesktopServices calls the handler by its method name, so openUrl has to stay a slot taking
    // a const QUrl&.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

TestBrowser::~TestBrowser() {
    // Unregisters the handler so that later openUrl calls in the process no longer reach this
    // object once it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

bool TestBrowser::isCallback(const QUrl& url) {
    return url.host() == QLatin1String("127.0.0.1") && url.path().startsWith(QLatin1String("/callback"));
}

void TestBrowser::openUrl(const QUrl& url) {
    m_opened.append(url);
    // Like a real browser, loading starts after openUrl has returned.
    QMetaObject::invokeMethod(
        this, [this, url] { visit(url, 0); }, Qt::QueuedConnection);
}

void TestBrowser::visit(const QUrl& target, int hops) {
    // The direct open is hop 0. The eleventh redirect or link followed is dropped silently, which
    // leaves callbackAnswered false.
    if (hops > 10) {
        return;
    }
    QUrl url = target;
    // The rewrite applies whether the callback URL came from a redirect, a link or a direct open,
    // and visitedUrls records the rewritten form.
    if (isCallback(url) && m_rewrite) {
        url = m_rewrite(url);
    }
    m_visited.append(url);
    QNetworkRequest request(url);
    // Manual redirects let each 3xx pass through visit, so every step lands in visitedUrls and a
    // redirect to the callback can still be rewritten.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_nam.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, hops] {
        reply->deleteLater();
        // The status is 0 when the reply carries no HTTP status, for example when the connection
        // was refused.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        if (isCallback(url)) {
            m_callbackAnswered = true;
            m_callbackStatus = status;
            m_callbackBody = body;
            emit callbackLoaded();
            return;
        }
        // A relative Location such as "/next" is resolved against the URL just loaded.
        if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
            visit(url.resolved(QUrl::fromEncoded(reply->rawHeader("Location"))), hops + 1);
            return;
        }
        // The sign-in page's Continue button.
        static const QRegularExpression link(QStringLiteral("<a id=\"continue\" href=\"([^\"]*)\""));
        const auto match = link.match(QString::fromUtf8(body));
        if (match.hasMatch()) {
            QString href = match.captured(1);
            // &amp; is decoded last so that "&amp;lt;" becomes "&lt;" and not "<".
            href.replace(QLatin1String("&quot;"), QLatin1String("\""))
                .replace(QLatin1String("&lt;"), QLatin1String("<"))
                .replace(QLatin1String("&gt;"), QLatin1String(">"))
                .replace(QLatin1String("&amp;"), QLatin1String("&"));
            // A page with neither a redirect nor this link ends the walk without any signal.
            visit(url.resolved(QUrl::fromEncoded(href.toUtf8())), hops + 1);
        }
    });
}

} // namespace quelm::test
