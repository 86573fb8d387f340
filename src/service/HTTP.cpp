#include "service/HTTP.h"

#include "core/errors/URLError.h"
#include "service/ArrivingBody.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>
#include <utility>

namespace quelm {

namespace {
int g_timeoutMs = 60'000;
int g_overallTimeoutMs = 120'000;

} // namespace

QByteArray HTTPResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool HTTPResponse::hasHeader(const QByteArray& name) const {
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QNetworkAccessManager& HTTP::manager() {
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager();
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return *nam;
}

int HTTP::timeoutMs() {
    return g_timeoutMs;
}

void HTTP::setTimeoutMs(int ms) {
    g_timeoutMs = ms;
}

void HTTP::setOverallTimeoutMs(int ms) {
    g_overallTimeoutMs = ms;
}

QNetworkRequest HTTP::makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(g_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void HTTP::throwIfTransportError(QNetworkReply* reply, bool cancelled) {
    const auto error = reply->error();
    if (cancelled) {
        throw URLError(URLError::Code::Cancelled);
    }
    // 201-299 and 401-499 only mirror the HTTP status; the answer itself is valid. Qt
    // also reports 400 and 418 as ProtocolInvalidOperationError and 407 as a proxy
    // error: with such a status they are answers too, not transport failures.
    // ContentReSendError is no status: the request could not be sent again after its connection
    // closed before any answer.
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool statusOnly = (error >= 201 && error <= 299 && error != QNetworkReply::ContentReSendError) ||
                            (error >= 401 && error <= 499) ||
                            (httpStatus >= 400 && (error == QNetworkReply::ProtocolInvalidOperationError ||
                                                   error == QNetworkReply::ProxyAuthenticationRequiredError));
    if (error == QNetworkReply::NoError || statusOnly) {
        return;
    }
    switch (error) {
    case QNetworkReply::TimeoutError:
        throw URLError(URLError::Code::TimedOut);
    case QNetworkReply::OperationCanceledError:
        // Qt reports a transfer timeout as a cancellation when nobody aborted.
        throw URLError(URLError::Code::TimedOut);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        throw URLError(URLError::Code::CannotConnect, reply->errorString());
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        throw URLError(URLError::Code::NetworkConnectionLost, reply->errorString());
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        throw URLError(URLError::Code::BadURL, reply->errorString());
    default:
        throw URLError(URLError::Code::Other, reply->errorString());
    }
}

QCoro::Task<HTTPResponse> HTTP::send(QNetworkRequest request, QByteArray method,
                                     std::optional<QByteArray> body, CancelToken cancel) {
    cancel.throwIfCancelled();
    const QUrl url = request.url();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        throw URLError(URLError::Code::BadURL);
    }
    auto& nam = manager();
    QNetworkReply* reply =
        body ? nam.sendCustomRequest(request, method, *body) : nam.sendCustomRequest(request, method);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    QPointer<QNetworkReply> weak(reply);
    // A reply that holds its error already (an error status) is about to finish on its own, and
    // cannot take an abort's error as well.
    const auto abort = [weak] {
        if (weak && !weak->isFinished() && weak->error() == QNetworkReply::NoError) {
            weak->abort();
        }
    };
    auto connection = cancel.onCancel(reply, abort);
    // The transfer timeout only counts silence: a body that trickles in would keep the
    // caller waiting for ever. An abort nobody asked for reads as a timeout below.
    QTimer::singleShot(g_overallTimeoutMs, reply, abort);
    // The body is taken as it arrives: read out whole at the end, the body of a service that
    // ignores a list's limit was one long copy on the GUI thread.
    const auto arriving = ArrivingBody::follow(reply);
    if (!reply->isFinished()) {
        co_await qCoro(reply).waitForFinished();
    }
    QObject::disconnect(connection);
    throwIfTransportError(reply, cancel.isCancelled());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw URLError(URLError::Code::BadServerResponse);
    }
    HTTPResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = co_await arriving->takeRest(reply);
    cancel.throwIfCancelled();
    co_return response;
}

} // namespace quelm
