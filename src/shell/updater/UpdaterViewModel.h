#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace quelm {

// The update check over the system's own software updates: PackageKit on D-Bus. It can check
// while PackageKit is reachable (running or startable on the bus) and no check of ours is
// under way. Until the bus has said whether PackageKit is there, a check may be asked for: it
// waits for the answer and then runs, or ends at once as a failed check. A check refreshes the
// package lists, looks for an update of the installed package and leaves the result to the
// desktop as a notification; PackageKit leaving during a check ends it as failed.
class UpdaterViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    // bus: where PackageKit lives (the system bus); notifications: where the desktop's
    // notification service lives (the session bus).
    explicit UpdaterViewModel(QDBusConnection bus = QDBusConnection::systemBus(),
                              QDBusConnection notifications = QDBusConnection::sessionBus(),
                              QString packageName = QStringLiteral("quelm"), QObject* parent = nullptr);

    bool canCheckForUpdates() const { return (m_reachable || !m_known) && !m_checking; }
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    // A check ended: the newer version, empty when there is none; error is empty on success.
    void checkFinished(const QString& newVersion, const QString& error);

private slots:
    void onPackage(uint info, const QString& packageID, const QString& summary);
    void onFinished(uint exit, uint runtime);
    void onErrorCode(uint code, const QString& details);

private:
    enum class Stage { Idle, Refreshing, Listing };

    void probe();
    void setReachable(bool reachable);
    void startCheck();
    void setChecking(bool checking);
    void startTransaction(Stage stage);
    void watchTransaction(const QString& path, bool watch);
    void finish(const QString& error);
    void notify(const QString& summary, const QString& body);

    QDBusConnection m_bus;
    QDBusConnection m_notifications;
    QString m_packageName;
    bool m_reachable = false;
    bool m_known = false; // the bus has said whether PackageKit is there
    bool m_checking = false;
    bool m_checkWaits = false; // asked for before the bus had said
    quint64 m_check = 0;       // the running check; answers of an earlier one are dropped
    quint64 m_probeGeneration = 0;
    Stage m_stage = Stage::Idle;
    QString m_transaction;
    QString m_newVersion;
    QString m_error;
};

} // namespace quelm
