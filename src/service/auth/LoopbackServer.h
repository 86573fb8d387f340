#pragma once

#include "service/auth/LoopbackError.h"

#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <variant>

class QTcpSocket;

namespace quelm {

// Receives the browser redirect that ends an interactive sign-in: a minimal HTTP/1.1
// responder on 127.0.0.1, one request per connection, answered and closed. The first
// "/callback" request (or a failure) resolves the wait; the result is kept until
// waitForCallback() takes it, so a redirect faster than the caller is not lost.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    // The longest request line accepted; a longer one is answered "not found".
    static constexpr qsizetype kMaxRequestLineBytes = 16 * 1024;

    explicit LoopbackServer(QObject* parent = nullptr);
    ~LoopbackServer() override;

    // Listens on 127.0.0.1 on a port the system chooses. Throws LoopbackError::noPort().
    quint16 start();
    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }

    // Stops accepting connections. A connection already open still gets its answer.
    void close();

    // With an expected state, only a callback carrying that "state" resolves the wait; any
    // other is answered with the failure page (status 400) and the wait goes on.
    void setExpectedState(const QString& state) { m_expectedState = state; }

    // How long a connection may take to deliver its request line.
    void setConnectionTimeout(std::chrono::milliseconds timeout) { m_connectionTimeout = timeout; }

    // The URL of the redirect ("http://127.0.0.1:" + port + target), or the failure the
    // wait was resolved with (LoopbackError::timedOut() after `timeout`).
    QCoro::Task<QUrl> waitForCallback(std::chrono::milliseconds timeout);

    // The first result wins; later ones are dropped.
    void resolve(const QUrl& url);
    void resolve(const LoopbackError& error);
    bool isResolved() const { return m_result.has_value(); }

    // The bodies the listener answers with.
    static QByteArray successPage();
    static QByteArray failurePage();
    static QByteArray notFoundPage();
    // Status line, headers and body as sent on the wire.
    static QByteArray response(const QByteArray& status, const QByteArray& body);

signals:
    // The wait's result is known.
    void resolved();

private:
    void onNewConnection();
    void watch(QTcpSocket* socket);
    void handleRequestLine(QTcpSocket* socket, const QByteArray& line);
    bool carriesExpectedState(const QUrl& url) const;
    bool callbackSucceeded(const QUrl& url) const;
    static void send(QTcpSocket* socket, const QByteArray& status, const QByteArray& body);
    void settle(std::variant<QUrl, LoopbackError> result);

    QTcpServer m_server;
    quint16 m_port = 0;
    std::optional<QString> m_expectedState;
    std::chrono::milliseconds m_connectionTimeout{5000};
    std::optional<std::variant<QUrl, LoopbackError>> m_result;
};

} // namespace quelm
