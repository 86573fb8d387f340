#include "service/HTTP.h"

#include "core/errors/URLError.h"
#include "service/json/DecodeInBackground.h"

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

// Bodies from this size on are joined from their pieces on a worker thread.
constexpr qsizetype kBackgroundJoinBytes = 1024 * 1024;

// An answer's body as it arrives, piece by piece.
struct ArrivingBody {
    QList<QByteArray> pieces;
    qsizetype size = 0;

    void take(QNetworkReply* reply) {
        // An aborted reply is closed: nothing to read.
        if (reply->isOpen() && reply->bytesAvailable() > 0) {
            QByteArray piece = reply->readAll();
            size += piece.size();
            pieces.append(std::move(piece));
        }
    }
};

QByteArray joined(const QList<QByteArray>& pieces, qsizetype size) {
    QByteArray body;
    body.reserve(size);
    for (const QByteArray& piece : pieces) {
        body.append(piece);
    }
    return body;
}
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
    // The body is taken as it arrives, a piece per event: read out whole at the end, the body
    // of a service that ignores a list's limit was one long copy on the GUI thread.
    auto arriving = std::make_shared<ArrivingBody>();
    QObject::connect(reply, &QIODevice::readyRead, reply, [weak, arriving] {
        if (weak) {
            arriving->take(weak);
        }
    });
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
    arriving->take(reply);
    QList<QByteArray> pieces = std::exchange(arriving->pieces, {});
    if (pieces.size() == 1) {
        response.body = std::move(pieces.first());
    } else if (pieces.isEmpty()) {
        // No body.
    } else if (arriving->size < kBackgroundJoinBytes) {
        response.body = joined(pieces, arriving->size);
    } else {
        // The pieces are freed on the worker too.
        auto join = [pieces = std::move(pieces), size = arriving->size] { return joined(pieces, size); };
        QCoro::Task<QByteArray> joining = runInBackground<QByteArray>(std::move(join));
        response.body = co_await joining;
        cancel.throwIfCancelled();
    }
    co_return response;
}

} // namespace quelm
