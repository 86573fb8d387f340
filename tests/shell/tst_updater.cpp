// The update check against a fake PackageKit and a fake notification service on a private
// session bus: when the item can be used, what a check asks, and what the desktop is told.

#include "shell/updater/UpdaterViewModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace quelm;

namespace {

// QDBusConnection::connectToBus returns the existing connection when one with this name is already
// open, so every fake registers on one connection, separate from the sessionBus() connection the
// updater is given.
const QString kFakeConnection = QStringLiteral("fake-services");

QDBusConnection fakeBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kFakeConnection);
}

} // namespace

// Stands in for one PackageKit transaction. Its slots and signals are exported on the bus, and it
// records each method called on it.
class FakeTransaction : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Transaction")
public:
    QStringList updates;
    QString refreshError;
    // When true, RefreshCache never finishes on its own; the test ends it by calling endRefresh.
    bool hold = false;
    QStringList calls;

public slots:
    void RefreshCache(bool) {
        calls << QStringLiteral("RefreshCache");
        if (!hold) {
            // Deferred through the event loop, so Finished is emitted only after the call itself
            // has returned to the caller.
            QTimer::singleShot(0, this, &FakeTransaction::endRefresh);
        }
    }
    // Deferred like RefreshCache. It sends one Package signal per configured id and then Finished.
    void GetUpdates(qulonglong) {
        calls << QStringLiteral("GetUpdates");
        QTimer::singleShot(0, this, [this] {
            for (const QString& id : std::as_const(updates)) {
                emit Package(11, id, QStringLiteral("summary"));
            }
            emit Finished(1, 5);
        });
    }

public:
    // Public so a test can end a held refresh. With an error text set, ErrorCode is emitted before
    // a Finished whose exit value differs from the success one.
    void endRefresh() {
        if (!refreshError.isEmpty()) {
            emit ErrorCode(2, refreshError);
            emit Finished(2, 5);
        } else {
            emit Finished(1, 5);
        }
    }

signals:
    void Package(uint info, const QString& packageID, const QString& summary);
    void Finished(uint exit, uint runtime);
    void ErrorCode(uint code, const QString& details);
};

class FakePackageKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit")
public:
    QStringList updates;
    QString refreshError;
    bool hold = false;
    QList<FakeTransaction*> transactions;

    // The object is registered before the service name is claimed, so when the name appears on the
    // bus the object is already there to answer.
    bool start() {
        QDBusConnection bus = fakeBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/PackageKit"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.PackageKit"));
    }
    // Releasing the name is what the updater sees as PackageKit leaving. UnregisterTree also
    // removes the transaction objects registered below this path.
    void stop() {
        QDBusConnection bus = fakeBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.PackageKit"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"), QDBusConnection::UnregisterTree);
    }
    // The calls of all transactions, in the order the transactions were created.
    QStringList calls() const {
        QStringList all;
        for (FakeTransaction* t : transactions) {
            all << t->calls;
        }
        return all;
    }

public slots:
    // Each call creates a new transaction, owned by this object, with a copy of the current
    // settings. Later changes here do not reach it. Paths count from 1, so the first is .../t1.
    QDBusObjectPath CreateTransaction() {
        auto* t = new FakeTransaction;
        t->setParent(this);
        t->updates = updates;
        t->refreshError = refreshError;
        t->hold = hold;
        transactions.append(t);
        const QString path = QStringLiteral("/org/freedesktop/PackageKit/t%1").arg(transactions.size());
        fakeBus().registerObject(path, t,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        return QDBusObjectPath(path);
    }
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList shown;

    bool start() {
        QDBusConnection bus = fakeBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public slots:
    // Records one line per notification. With summary "Could not check for updates" and body "No
    // network", the line is "Could not check for updates: No network". The returned id is the
    // running count, starting at 1.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown << (body.isEmpty() ? summary : summary + QStringLiteral(": ") + body);
        return uint(shown.size());
    }
};

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            // Without a session bus there is nothing to put the fakes on.
            QSKIP("needs a D-Bus session (run through ctest)");
        }
        // One notification service serves every case; init clears what it recorded.
        QVERIFY(m_notifications.start());
    }
    void init() { m_notifications.shown.clear(); }

    // Disabled while PackageKit is absent, enabled once it appears, disabled when it leaves.
    void followsTheService() {
        // Both bus arguments are the test's sessionBus() connection, so the updater sees the fakes
        // as other peers on the bus.
        UpdaterViewModel updater(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        QSignalSpy changed(&updater, &UpdaterViewModel::canCheckForUpdatesChanged);
        QTRY_VERIFY(!updater.canCheckForUpdates());
        // While disabled, the check must reach no service: no transaction and no notification.
        updater.checkForUpdates(); // disabled: asks nobody
        FakePackageKit packageKit;
        QVERIFY(packageKit.start());
        QTRY_VERIFY(updater.canCheckForUpdates());
        QVERIFY(packageKit.transactions.isEmpty());
        packageKit.stop();
        QTRY_VERIFY(!updater.canCheckForUpdates());
        // Three changes: disabled once the bus reports PackageKit absent, enabled when it appears,
        // disabled when it leaves.
        QCOMPARE(changed.count(), 3);
        QVERIFY(m_notifications.shown.isEmpty());
    }

    // A check asked for before the bus has said whether PackageKit is there waits for the
    // answer: it runs when PackageKit is there, and fails at once, said so, when it is not.
    void checkBeforeTheServiceIsKnown_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("notification");
        QTest::newRow("present") << true << QStringList({"RefreshCache", "GetUpdates"})
                                 << "quelm is up to date";
        QTest::newRow("absent")
            << false << QStringList()
            << "Could not check for updates: The system's update service is not available.";
    }
    void checkBeforeTheServiceIsKnown() {
        QFETCH(bool, present);
        QFETCH(QStringList, calls);
        QFETCH(QString, notification);
        FakePackageKit packageKit;
        if (present) {
            QVERIFY(packageKit.start());
        }
        UpdaterViewModel updater(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        QSignalSpy finished(&updater, &UpdaterViewModel::checkFinished);
        // Right after construction, before the bus has answered, checking counts as possible;
        // asking for a check disables it at once.
        QVERIFY(updater.canCheckForUpdates());
        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        QTRY_COMPARE(finished.count(), 1);
        // When PackageKit is absent, no transaction is created, so no call is recorded.
        QCOMPARE(packageKit.calls(), calls);
        QCOMPARE(updater.canCheckForUpdates(), present);
        QTRY_COMPARE(m_notifications.shown, QStringList({notification}));
        if (present) {
            packageKit.stop();
        }
    }

    // PackageKit leaving in the middle of a check ends the check as failed; once it is back,
    // the item can check again.
    void serviceLeavesDuringACheck() {
        FakePackageKit packageKit;
        // Holding the refresh keeps the check open while the service is stopped.
        packageKit.hold = true;
        QVERIFY(packageKit.start());
        UpdaterViewModel updater(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        QTRY_VERIFY(updater.canCheckForUpdates());
        QSignalSpy finished(&updater, &UpdaterViewModel::checkFinished);
        updater.checkForUpdates();
        QTRY_COMPARE(packageKit.calls(), QStringList({"RefreshCache"}));
        packageKit.stop();
        QTRY_COMPARE(finished.count(), 1);
        // The second argument of checkFinished carries the error text, the first the new version.
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("The update service stopped the check."));
        QTRY_COMPARE(m_notifications.shown,
                     QStringList({"Could not check for updates: The update service stopped the check."}));
        QTRY_VERIFY(!updater.canCheckForUpdates());
        QVERIFY(packageKit.start());
        QTRY_VERIFY(updater.canCheckForUpdates());
        packageKit.stop();
    }

    void check_data() {
        QTest::addColumn<QStringList>("updates");
        QTest::addColumn<QString>("refreshError");
        QTest::addColumn<QString>("newVersion");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("notification");
        // Package ids are split on ";" into name, version and more. Only the package named exactly
        // as the app counts, and its version field, 2.1.0-1, becomes the new version. A longer
        // name such as quelm-data leaves the app up to date.
        QTest::newRow("update") << QStringList({"other;1.0;amd64;main", "quelm;2.1.0-1;amd64;main"}) << ""
                                << "2.1.0-1" << QStringList({"RefreshCache", "GetUpdates"})
                                << "Update available: quelm 2.1.0-1 is ready to install.";
        QTest::newRow("up to date") << QStringList({"quelm-data;9.0;all;main"}) << ""
                                    << "" << QStringList({"RefreshCache", "GetUpdates"})
                                    << "quelm is up to date";
        // A failed refresh ends the check before GetUpdates is asked.
        QTest::newRow("refresh fails")
            << QStringList() << "No network"
            << "" << QStringList({"RefreshCache"}) << "Could not check for updates: No network";
    }
    void check() {
        QFETCH(QStringList, updates);
        QFETCH(QString, refreshError);
        QFETCH(QString, newVersion);
        QFETCH(QStringList, calls);
        QFETCH(QString, notification);
        FakePackageKit packageKit;
        packageKit.updates = updates;
        packageKit.refreshError = refreshError;
        // Held so the test decides when the refresh ends and can see the item stay disabled until
        // then.
        packageKit.hold = true;
        QVERIFY(packageKit.start());
        UpdaterViewModel updater(QDBusConnection::sessionBus(), QDBusConnection::sessionBus());
        QTRY_VERIFY(updater.canCheckForUpdates());
        QSignalSpy finished(&updater, &UpdaterViewModel::checkFinished);
        updater.checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        // While PackageKit refreshes, the item stays disabled.
        QTRY_COMPARE(packageKit.calls(), QStringList({"RefreshCache"}));
        QVERIFY(!updater.canCheckForUpdates());
        // The check's only transaction so far is the refresh; ending it lets the updater go on to
        // GetUpdates or fail.
        packageKit.transactions.first()->endRefresh();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), newVersion);
        // The error text is empty exactly when the refresh succeeded.
        QCOMPARE(finished.first().at(1).toString().isEmpty(), refreshError.isEmpty());
        QCOMPARE(packageKit.calls(), calls);
        QVERIFY(updater.canCheckForUpdates());
        QTRY_COMPARE(m_notifications.shown, QStringList({notification}));
        packageKit.stop();
    }

private:
    // Lives for the whole test run, from initTestCase on.
    FakeNotifications m_notifications;
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
