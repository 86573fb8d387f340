#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quelm {

namespace {

// A start hands over one line per link and an empty line; the instance answers "ok". A link
// can be as long as a command-line argument (128 KiB on Linux), and there may be several.
constexpr qsizetype kMaxMessageBytes = 4 * 1024 * 1024;
constexpr int kConnectTimeoutMs = 5000;
// How soon a start that found the lock taken tries again to reach the instance that holds it
// and may not listen yet.
constexpr int kRetryMs = 25;
// A client gets this long to send its whole message, so one that never finishes does not keep
// its connection for ever.
constexpr int kClientDeadlineMs = 3000;
const QByteArray kAck = QByteArrayLiteral("ok\n");

bool isOurLink(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("quelm"), Qt::CaseInsensitive) == 0;
}

// The message is complete once an empty line ends it.
bool isComplete(const QByteArray& data) {
    return data == "\n" || data.endsWith("\n\n");
}

// The links of a complete message.
QList<QUrl> parseMessage(const QByteArray& data) {
    QList<QUrl> links;
    for (const QByteArray& line : data.split('\n')) {
        if (line.isEmpty()) {
            break;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (isOurLink(url)) {
            links.append(url);
        }
    }
    return links;
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName.isEmpty() ? defaultServerName() : serverName) {}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close();
    }
    // After the socket is gone: whoever takes the lock next finds no socket of ours.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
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
        finish();
        if (m_client) {
            m_client->abort();
        }
        emit failed(tr("The running instance does not answer."));
    });
    m_timeout->start(kConnectTimeoutMs);
    if (tryLock()) {
        listen();
    } else {
        tryConnect();
    }
}

bool SingleInstance::tryLock() {
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Without a lock file there is no way to take turns: go on as if the lock were free,
        // and let the socket decide.
        return true;
    }
    // The kernel lets go of the lock when the process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

void SingleInstance::finish() {
    m_done = true;
    m_timeout->stop();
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
        finish();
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
            // Nobody listens. The lock's holder may be about to (it starts as we do), or it ended
            // before it listened and let the lock go: try both again shortly.
            QTimer::singleShot(kRetryMs, this, [this] {
                if (m_done) {
                    return;
                }
                if (tryLock()) {
                    listen();
                } else {
                    tryConnect();
                }
            });
            return;
        }
        finish();
        emit failed(client->errorString());
    });
    client->connectToServer(m_serverName);
}

void SingleInstance::listen() {
    if (m_client) {
        m_client->abort();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // Holding the lock, this is the one instance: a socket file here is left over from one that
    // ended without cleaning up.
    QLocalServer::removeServer(m_serverName);
    finish();
    if (m_server->listen(m_serverName)) {
        emit becamePrimary();
        return;
    }
    emit failed(m_server->errorString());
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, handled] {
            if (*handled) {
                socket->readAll();
                return;
            }
            received->append(socket->readAll());
            if (received->size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (!isComplete(*received)) {
                return;
            }
            *handled = true;
            socket->write(kAck);
            socket->disconnectFromServer();
            emit linksReceived(parseMessage(std::exchange(*received, QByteArray())));
        });
        QTimer::singleShot(kClientDeadlineMs, socket, [socket, handled] {
            if (!*handled) {
                socket->abort();
            }
        });
    }
}

} // namespace quelm
