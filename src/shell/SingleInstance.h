#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace quelm {

// Keeps one running instance per user. The start that holds the instance lock listens on a
// local socket; every other start hands its links to it and ends. Starts that race each other
// are decided by the lock alone, so exactly one of them stays. Everything runs on the event
// loop: nothing here waits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // serverName: a file path for the socket; empty means the per-user default.
    explicit SingleInstance(const QString& serverName = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket: in the runtime folder (private to the user) when there is one.
    // Inline: the launcher looks for it before the application is loaded.
    static QString defaultServerName() {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (dir.isEmpty()) {
            return QDir::tempPath() + QStringLiteral("/quelm-instance-") +
                   qEnvironmentVariable("USER", QStringLiteral("user"));
        }
        return dir + QStringLiteral("/quelm-instance");
    }

    // The links of a command line that this program opens (scheme "quelm"); the rest is ignored.
    static QList<QUrl> linksFromArguments(const QStringList& arguments);

    // Tries to reach a running instance with these links. Emits exactly one of
    // becamePrimary (this process is the instance now), forwarded (the links were
    // delivered; this process should end) or failed.
    void start(const QList<QUrl>& links);

    bool isPrimary() const;
    QString serverName() const { return m_serverName; }
    // The lock the running instance holds for its whole life, beside the socket.
    QString lockPath() const { return m_serverName + QStringLiteral(".lock"); }

signals:
    void becamePrimary();
    void forwarded();
    void failed(const QString& reason);
    // In the primary: another start delivered these links (possibly none: a plain second start).
    void linksReceived(const QList<QUrl>& links);

private:
    // Takes the instance lock if nobody holds it; true when this process holds it now.
    bool tryLock();
    void tryConnect();
    void listen();
    void finish();
    void onNewConnection();

    QString m_serverName;
    QList<QUrl> m_links;
    QLocalServer* m_server = nullptr;
    QPointer<QLocalSocket> m_client;
    QTimer* m_timeout = nullptr;
    int m_lockFd = -1;
    bool m_done = false;
};

} // namespace quelm
