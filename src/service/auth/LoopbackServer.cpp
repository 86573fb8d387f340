#include "service/auth/LoopbackServer.h"

#include <QPointer>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace quelm {

namespace {

const QByteArray kOk = QByteArrayLiteral("200 OK");
const QByteArray kBadRequest = QByteArrayLiteral("400 Bad Request");
const QByteArray kNotFound = QByteArrayLiteral("404 Not Found");

const char* const kPageStyle =
    "font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',sans-serif;display:flex;"
    "min-height:100vh;margin:0;align-items:center;justify-content:center;"
    "background:#fafafa;color:#1a1a1a";

QByteArray page(const QByteArray& title, const QByteArray& mark, const QByteArray& note) {
    const QByteArray lines[] = {
        "<!doctype html>",
        "<html lang=\"en\">",
        "<head><meta charset=\"utf-8\"><title>" + title + "</title></head>",
        QByteArray("<body style=\"") + kPageStyle + "\">",
        "  <div style=\"text-align:center\">",
        "    <div style=\"font-size:44px;line-height:1\">" + mark + "</div>",
        "    <h1 style=\"font-size:19px;font-weight:600;margin:14px 0 4px\">" + title + "</h1>",
        "    <p style=\"color:#888;font-size:14px;margin:0\">" + note + "</p>",
        "  </div>",
        "</body>",
        "</html>",
    };
    QByteArray out;
    for (const QByteArray& line : lines) {
        if (!out.isEmpty()) {
            out += '\n';
        }
        out += line;
    }
    return out;
}

// The request line as text; bytes that are not UTF-8 give the empty text.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
}

LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::start() {
    if (m_server.isListening()) {
        return m_port;
    }
    if (!m_server.listen(QHostAddress::LocalHost, 0) || m_server.serverPort() == 0) {
        m_server.close();
        throw LoopbackError::noPort();
    }
    m_port = m_server.serverPort();
    return m_port;
}

void LoopbackServer::close() {
    m_server.close();
}

QByteArray LoopbackServer::successPage() {
    return page("Signed in to quelm", "\xE2\x9C\x93", "You can close this tab and return to the app.");
}

QByteArray LoopbackServer::failurePage() {
    return page("Sign-in did not complete", "\xE2\x9C\x97", "Return to quelm and try signing in again.");
}

QByteArray LoopbackServer::notFoundPage() {
    return QByteArrayLiteral("<!doctype html><title>Not found</title>");
}

QByteArray LoopbackServer::response(const QByteArray& status, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\n" + "Content-Type: text/html; charset=utf-8\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n" + "\r\n" +
           body;
}

void LoopbackServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A connection lives on its own so that closing or dropping the server never cuts
        // off an answer that is still being written.
        socket->setParent(nullptr);
        watch(socket);
    }
}

void LoopbackServer::watch(QTcpSocket* socket) {
    struct Pending {
        QByteArray buffer;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    QPointer<LoopbackServer> self(this);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);

    // Reads until the end of the request line (its line feed, with or without a carriage
    // return before it); the rest of the request is never needed.
    auto consume = [self, socket, pending, timer](bool endOfInput) {
        if (!socket->isOpen()) {
            return;
        }
        if (pending->answered) {
            socket->readAll();
            return;
        }
        pending->buffer += socket->readAll();
        const qsizetype end = pending->buffer.indexOf('\n');
        const bool overlong = (end < 0 ? pending->buffer.size() : end) > kMaxRequestLineBytes;
        if (end < 0 && !overlong && !endOfInput) {
            return;
        }
        pending->answered = true;
        if (!self) {
            socket->abort();
            return;
        }
        if (overlong) {
            send(socket, kNotFound, notFoundPage());
        } else {
            // A peer that stops sending before a line break sent its whole request line.
            QByteArray line = end < 0 ? pending->buffer : pending->buffer.left(end);
            if (end >= 0 && line.endsWith('\r')) {
                line.chop(1);
            }
            self->handleRequestLine(socket, line);
        }
        // Bounds the time the closing handshake may take.
        timer->start(5000);
    };

    connect(socket, &QTcpSocket::readyRead, socket, [consume] { consume(false); });
    connect(socket, &QTcpSocket::readChannelFinished, socket, [consume] { consume(true); });
    connect(timer, &QTimer::timeout, socket, [socket, pending] {
        if (pending->answered || pending->buffer.isEmpty()) {
            // An idle connection (a browser's speculative one) or a stuck close.
            pending->answered = true;
            socket->abort();
            return;
        }
        // Part of a request line that never ended: not something to act on.
        pending->answered = true;
        send(socket, kNotFound, notFoundPage());
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    timer->start(m_connectionTimeout);

    if (socket->bytesAvailable() > 0) {
        consume(false);
    }
}

void LoopbackServer::handleRequestLine(QTcpSocket* socket, const QByteArray& line) {
    const QStringList pieces = decodeLine(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString target = pieces.size() >= 2 ? pieces.at(1) : QStringLiteral("/");
    if (!target.startsWith(QLatin1String("/callback"))) {
        // The browser may ask for other things (a site icon); the wait goes on.
        send(socket, kNotFound, notFoundPage());
        return;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + target, QUrl::StrictMode);
    if (m_expectedState && (!url.isValid() || !carriesExpectedState(url))) {
        // Not the redirect of this sign-in (any program on this machine can reach the port):
        // it must not end the wait that the browser's redirect will end.
        send(socket, kBadRequest, failurePage());
        return;
    }
    if (!url.isValid()) {
        send(socket, kOk, failurePage());
        resolve(LoopbackError::noPort());
        return;
    }
    send(socket, kOk, callbackSucceeded(url) ? successPage() : failurePage());
    resolve(url);
}

bool LoopbackServer::carriesExpectedState(const QUrl& url) const {
    return QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == *m_expectedState;
}

bool LoopbackServer::callbackSucceeded(const QUrl& url) const {
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("error"))) {
        return false;
    }
    return !query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).isEmpty();
}

void LoopbackServer::send(QTcpSocket* socket, const QByteArray& status, const QByteArray& body) {
    socket->write(response(status, body));
    // Closes once the answer has been written; "disconnected" then frees the socket.
    socket->disconnectFromHost();
}

QCoro::Task<QUrl> LoopbackServer::waitForCallback(std::chrono::milliseconds timeout) {
    if (!m_result) {
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { resolve(LoopbackError::timedOut()); });
        timer.start(timeout);
        co_await qCoro(this, &LoopbackServer::resolved);
    }
    if (const auto* error = std::get_if<LoopbackError>(&*m_result)) {
        throw *error;
    }
    // A copy: QCoro moves out of any non-const lvalue given to co_return.
    co_return QUrl(std::get<QUrl>(*m_result));
}

void LoopbackServer::resolve(const QUrl& url) {
    settle(url);
}

void LoopbackServer::resolve(const LoopbackError& error) {
    settle(error);
}

void LoopbackServer::settle(std::variant<QUrl, LoopbackError> result) {
    if (m_result) {
        return;
    }
    m_result = std::move(result);
    emit resolved();
}

} // namespace quelm
