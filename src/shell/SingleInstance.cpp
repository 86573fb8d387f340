#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <optional>

namespace quelm {

namespace {

// A start hands over one line per link and an empty line; the instance answers "ok".
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr int kConnectTimeoutMs = 5000;
const QByteArray kAck = QByteArrayLiteral("ok\n");

bool isOurLink(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("quelm"), Qt::CaseInsensitive) == 0;
}

// The message is complete once an empty line arrives; returns the links before it.
std::optional<QList<QUrl>> parseMessage(const QByteArray& data) {
    QList<QUrl> links;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            return std::nullopt;
        }
        const QByteArray line = data.mid(start, end - start);
        if (line.isEmpty()) {
            return links;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (isOurLink(url)) {
            links.append(url);
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName.isEmpty() ? defaultServerName() : serverName) {}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close();
    }
}

QList<QUrl> SingleInstance::linksFromArguments(const QStringList& arguments) {
    QList<QUrl> links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (isOurLink(url)) {
            links.append(url);
        }
    }
    return links;
}

bool SingleInstance::isPrimary() const {
    return m_server && m_server->isListening();
}

void SingleInstance::start(const QList<QUrl>& links) {
    m_links = links;
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (m_done) {
            return;
        }
        m_done = true;
        if (m_client) {
            m_client->abort();
        }
        emit failed(tr("The running instance does not answer."));
    });
    m_timeout->start(kConnectTimeoutMs);
    tryConnect();
}

void SingleInstance::tryConnect() {
    if (m_client) {
        m_client->deleteLater();
    }
    m_client = new QLocalSocket(this);
    QLocalSocket* client = m_client;
    connect(client, &QLocalSocket::connected, this, [this, client] {
        QByteArray message;
        for (const QUrl& url : std::as_const(m_links)) {
            message += url.toEncoded() + '\n';
        }
        message += '\n';
        client->write(message);
    });
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (m_done || !client->canReadLine()) {
            return;
        }
        const bool acknowledged = client->readLine() == kAck;
        m_done = true;
        m_timeout->stop();
        client->disconnectFromServer();
        if (acknowledged) {
            emit forwarded();
        } else {
            emit failed(tr("The running instance gave an unexpected answer."));
        }
    });
    connect(client, &QLocalSocket::errorOccurred, this, [this, client](QLocalSocket::LocalSocketError error) {
        if (m_done || client != m_client) {
            return;
        }
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) {
            listen();
            return;
        }
        m_done = true;
        m_timeout->stop();
        emit failed(client->errorString());
    });
    client->connectToServer(m_serverName);
}

void SingleInstance::listen() {
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    if (m_server->listen(m_serverName)) {
        m_done = true;
        m_timeout->stop();
        emit becamePrimary();
        return;
    }
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        if (!m_retried) {
            // Another start may have won the race: try to reach it once more.
            m_retried = true;
            tryConnect();
            return;
        }
        // Refused twice: the socket is left over from an instance that ended without
        // cleaning up.
        QLocalServer::removeServer(m_serverName);
        if (m_server->listen(m_serverName)) {
            m_done = true;
            m_timeout->stop();
            emit becamePrimary();
            return;
        }
    }
    m_done = true;
    m_timeout->stop();
    emit failed(m_server->errorString());
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
    }
}

void SingleInstance::readClient(QLocalSocket* socket) {
    if (socket->property("quelmHandled").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    const auto links = parseMessage(socket->peek(socket->bytesAvailable()));
    if (!links) {
        return;
    }
    socket->readAll();
    socket->setProperty("quelmHandled", true);
    socket->write(kAck);
    socket->disconnectFromServer();
    emit linksReceived(*links);
}

} // namespace quelm
