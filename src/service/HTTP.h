#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace quelm {

// One HTTP answer: status, body and headers as received.
struct HTTPResponse {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// The one network access point of the client: a shared QNetworkAccessManager on the
// GUI thread, the request timeout, and an awaitable send.
class HTTP {
public:
    static QNetworkAccessManager& manager();

    // Timeout of every REST, token and chat request: the longest silence; tests shorten it.
    static int timeoutMs();
    static void setTimeoutMs(int ms);
    // The longest a request sent with send() may take in all, however steadily its answer
    // trickles in (streamed answers do not go through send()); tests shorten it.
    static void setOverallTimeoutMs(int ms);

    // A request for url with the client's timeout. Redirects are followed only within
    // the same origin, so headers such as Authorization never reach another host.
    static QNetworkRequest makeRequest(const QUrl& url);

    // Sends and awaits the whole answer. Any HTTP status is a response; a transport
    // failure, either timeout or cancellation throws URLError, and so does an answer with no
    // HTTP status (BadServerResponse).
    static QCoro::Task<HTTPResponse> send(QNetworkRequest request, QByteArray method,
                                          std::optional<QByteArray> body = std::nullopt,
                                          CancelToken cancel = CancelToken());

    // Translation of a finished reply's transport error into URLError; no-op for
    // errors that only reflect the HTTP status.
    static void throwIfTransportError(QNetworkReply* reply, bool cancelled);
};

} // namespace quelm
