/*
 * Checks PackageKit on the bus for a newer version of the named package and reports the outcome as
 * a desktop notification and as checkFinished. The constructor watches the service's name and
 * probes whether it is running or startable; setReachable records each answer and starts or ends a
 * check that was waiting on the first one. A check runs two PackageKit transactions in turn,
 * RefreshCache and then GetUpdates, with the transaction's Package, ErrorCode and Finished signals
 * connected while it runs. onFinished moves from the first stage to the second, and finish
 * disconnects, notifies and clears the checking flag. The counters m_check and m_probeGeneration
 * let late replies of an ended check or a superseded probe be dropped.
 */
#include "shell/updater/UpdaterViewModel.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <utility>

namespace quelm {

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kPath = QStringLiteral("/org/freedesktop/PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");
// PackageKit's filters are a bit field indexed by its filter enumeration; "none" is 1.
constexpr qulonglong kFilterNone = 1ULL << 1;
// An exit status of Finished that means success.
constexpr uint kExitSuccess = 1;

} // namespace

UpdaterViewModel::UpdaterViewModel(QDBusConnection bus, QDBusConnection notifications, QString packageName,
                                   QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_notifications(std::move(notifications))
    , m_packageName(std::move(packageName)) {
    if (!m_bus.isConnected()) {
        setReachable(false); // no bus at all: nothing to check with
        return;
    }
    // Parented to this, so it lives as long as the view model; both registration and
    // unregistration change what canCheckForUpdates reports.
    auto* watcher = new QDBusServiceWatcher(
        kService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    // A registration settles reachability at once, and the generation bump makes an older probe
    // drop its answer, which could still say the service is absent.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        ++m_probeGeneration; // news newer than any answer still on its way
        setReachable(true);
    });
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Its transaction went with it: no answer will end the check.
        if (m_checking && !m_checkWaits) {
            finish(tr("The update service stopped the check."));
        }
        // Leaving the bus does not make the service unreachable, since the bus may still be able
        // to start it, so the probe asks again.
        probe();
    });
    probe();
}

// Two steps: NameHasOwner says whether the service runs now, and only when it does not, or that
// call fails, ListActivatableNames says whether the bus could start it. Every answer is checked
// against the generation taken here and dropped once a newer probe or a registration has moved it
// on.
void UpdaterViewModel::probe() {
    const quint64 generation = ++m_probeGeneration;
    // Reachable when running, or when the bus would start it on the first call.
    auto ask = [this](const QString& method, const QVariantList& args, auto&& answer) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [watcher, answer](QDBusPendingCallWatcher*) {
                    // deleteLater rather than delete, since the watcher is still emitting finished
                    // when this runs; reading its reply afterwards is still valid.
                    watcher->deleteLater();
                    answer(watcher->reply());
                });
    };
    ask(QStringLiteral("NameHasOwner"), {kService}, [this, ask, generation](const QDBusMessage& reply) {
        if (generation != m_probeGeneration) {
            return;
        }
        // An error reply counts as not running and falls through to the activation check.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) {
            setReachable(true);
            return;
        }
        ask(QStringLiteral("ListActivatableNames"), {}, [this, generation](const QDBusMessage& names) {
            if (generation != m_probeGeneration) {
                return;
            }
            // A failed ListActivatableNames counts as unreachable; a list naming the service
            // counts as reachable even though nothing runs yet.
            setReachable(names.type() == QDBusMessage::ReplyMessage &&
                         names.arguments().value(0).toStringList().contains(kService));
        });
    });
}

// m_known is set by the first answer and never cleared here; until then canCheckForUpdates allows
// a check. For example, unknown and idle gives true, and an answer of false turns it to false,
// which emits the change signal.
void UpdaterViewModel::setReachable(bool reachable) {
    const bool before = canCheckForUpdates();
    m_reachable = reachable;
    m_known = true;
    if (before != canCheckForUpdates()) {
        emit canCheckForUpdatesChanged();
    }
    // std::exchange reads and clears the waiting flag in one step, so a parked check is started or
    // ended by exactly one answer.
    if (std::exchange(m_checkWaits, false)) {
        if (reachable) {
            startCheck();
        } else {
            finish(tr("The system's update service is not available."));
        }
    }
}

void UpdaterViewModel::setChecking(bool checking) {
    const bool before = canCheckForUpdates();
    m_checking = checking;
    if (before != canCheckForUpdates()) {
        emit canCheckForUpdatesChanged();
    }
}

// Refused while a check runs or once the service is known to be unreachable. Bumping m_check first
// makes replies still on their way for an earlier check drop themselves, and the version and error
// of the last check are cleared so none of them leak into this one.
void UpdaterViewModel::checkForUpdates() {
    if (!canCheckForUpdates()) {
        return;
    }
    ++m_check;
    setChecking(true);
    m_newVersion.clear();
    m_error.clear();
    // Before the first answer the check is parked; setReachable starts it, or ends it as failed.
    if (!m_known) {
        m_checkWaits = true;
        return;
    }
    startCheck();
}

void UpdaterViewModel::startCheck() {
    startTransaction(Stage::Refreshing);
}

// The check number is captured so that a reply arriving after this check ended, or after a newer
// one began, does nothing.
void UpdaterViewModel::startTransaction(Stage stage) {
    m_stage = stage;
    QDBusMessage create =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("CreateTransaction"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(create), this);
    const quint64 check = m_check;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, stage, check] {
        watcher->deleteLater();
        if (check != m_check || !m_checking) {
            return; // the check this belonged to has ended
        }
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            finish(reply.error().message());
            return;
        }
        // The signals are connected before RefreshCache or GetUpdates is sent, since the
        // transaction reports through them in answer to that call.
        m_transaction = reply.value().path();
        watchTransaction(m_transaction, true);
        QDBusMessage call = stage == Stage::Refreshing
                                ? QDBusMessage::createMethodCall(kService, m_transaction, kTransaction,
                                                                 QStringLiteral("RefreshCache"))
                                : QDBusMessage::createMethodCall(kService, m_transaction, kTransaction,
                                                                 QStringLiteral("GetUpdates"));
        call.setArguments(stage == Stage::Refreshing ? QVariantList{false} : QVariantList{kFilterNone});
        auto* started = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(started, &QDBusPendingCallWatcher::finished, this, [this, started, check] {
            started->deleteLater();
            // Only a failed call ends the check here; on success the transaction's Finished signal
            // ends the stage.
            if (started->isError() && check == m_check && m_checking) {
                finish(started->error().message());
            }
        });
    });
}

// Each SLOT string must match a private slot's signature; watch false undoes the three connections
// made with watch true.
void UpdaterViewModel::watchTransaction(const QString& path, bool watch) {
    const struct {
        const char* name;
        const char* slot;
    } signalsOfInterest[] = {
        {"Package", SLOT(onPackage(uint, QString, QString))},
        {"Finished", SLOT(onFinished(uint, uint))},
        {"ErrorCode", SLOT(onErrorCode(uint, QString))},
    };
    for (const auto& s : signalsOfInterest) {
        if (watch) {
            m_bus.connect(kService, path, kTransaction, QString::fromLatin1(s.name), this, s.slot);
        } else {
            m_bus.disconnect(kService, path, kTransaction, QString::fromLatin1(s.name), this, s.slot);
        }
    }
}

// Counted only while listing, so packages reported during the refresh are not taken for updates.
// For example "quelm;2.1;x86_64;main" with package name "quelm" gives "2.1"; if several match, the
// last one wins.
void UpdaterViewModel::onPackage(uint, const QString& packageID, const QString&) {
    // "name;version;arch;repository"
    const QStringList fields = packageID.split(QLatin1Char(';'));
    if (m_stage == Stage::Listing && fields.size() >= 2 && fields.at(0) == m_packageName) {
        m_newVersion = fields.at(1);
    }
}

// Kept until Finished, which turns it into the check's error even when the exit status says
// success.
void UpdaterViewModel::onErrorCode(uint, const QString& details) {
    m_error = details;
}

// Disconnects this transaction first. A successful refresh starts the listing transaction; a
// successful listing ends the check with no error.
void UpdaterViewModel::onFinished(uint exit, uint) {
    watchTransaction(m_transaction, false);
    m_transaction.clear();
    if (exit != kExitSuccess || !m_error.isEmpty()) {
        finish(m_error.isEmpty() ? tr("The update service stopped the check.") : m_error);
        return;
    }
    if (m_stage == Stage::Refreshing) {
        startTransaction(Stage::Listing);
        return;
    }
    finish(QString());
}

// Every end of a check comes through here: success, failed calls, errors, the service leaving, or
// an unreachable service. The notification prefers the error, then a new version, then the
// up-to-date text.
void UpdaterViewModel::finish(const QString& error) {
    if (!m_transaction.isEmpty()) {
        watchTransaction(m_transaction, false);
        m_transaction.clear();
    }
    m_stage = Stage::Idle;
    if (!error.isEmpty()) {
        notify(tr("Could not check for updates"), error);
    } else if (!m_newVersion.isEmpty()) {
        notify(tr("Update available"), tr("quelm %1 is ready to install.").arg(m_newVersion));
    } else {
        notify(tr("quelm is up to date"), QString());
    }
    // Copied before setChecking(false): a handler of canCheckForUpdatesChanged may start a new
    // check, which clears m_newVersion.
    const QString newVersion = m_newVersion;
    setChecking(false);
    emit checkFinished(newVersion, error);
}

// The arguments follow the Notify signature: a replaces-id of 0 asks for a new notification, and
// -1 leaves the timeout to the server.
void UpdaterViewModel::notify(const QString& summary, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call.setArguments({QStringLiteral("quelm"), uint(0), QStringLiteral("org.quelm.Quelm"), summary, body,
                       QStringList(), QVariantMap(), int(-1)});
    // Fire and forget: a desktop without a notification service simply shows nothing.
    m_notifications.asyncCall(call);
}

} // namespace quelm
