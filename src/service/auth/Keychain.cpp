#include "service/auth/Keychain.h"

#include "core/DeleteLater.h"
#include "service/SettingsFile.h"
#include "service/auth/KeychainError.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSettings>
#include <QStringDecoder>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace quelm {

namespace {

template <typename JobT> using JobPtr = std::unique_ptr<JobT, DeleteLater>;

template <typename JobT> JobPtr<JobT> makeJob(const QString& account) {
    JobPtr<JobT> job(new JobT(Keychain::serviceName()));
    // The coroutine owns the job: with auto-delete on, the job could be gone before the
    // queued resumption reaches it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Starts the job and resumes once it has finished. qtkeychain starts jobs on a later
// turn of the event loop, so connecting after start() cannot miss the signal.
QCoro::Task<void> run(QKeychain::Job* job) {
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// The accounts this installation has stored a secret under. Asking the Secret Service costs a
// D-Bus round trip and its libraries on every start of someone who is not signed in; this list
// says when there is nothing to ask for. Absent (never written by this installation), it is
// nullopt and the keychain is asked.
const QString kStoredAccountsKey = QStringLiteral("quelm.keychain.storedAccounts");
// The list under its earlier name, which also took a locked keyring for an empty one: what it
// says is not trusted, so those users' next start asks the keychain again.
const QString kUntrustedAccountsKey = QStringLiteral("quelm.keychain.accounts");

QSettings settings() {
    return SettingsFile::open();
}

std::optional<QStringList> storedAccounts() {
    const QSettings s = settings();
    if (!s.contains(kStoredAccountsKey)) {
        return std::nullopt;
    }
    return s.value(kStoredAccountsKey).toStringList();
}

void setStored(const QString& account, bool stored) {
    QSettings s = settings();
    QStringList accounts = s.value(kStoredAccountsKey).toStringList();
    accounts.removeAll(account);
    if (stored) {
        accounts.append(account);
    }
    s.setValue(kStoredAccountsKey, accounts);
    s.remove(kUntrustedAccountsKey);
}

// What the Secret Service holds under the account, asked without unlocking anything: a search
// also lists the items of a locked keyring, and it never brings up a prompt.
enum class SecretItems { None, Readable, LockedOnly };

// Nullopt when the Secret Service could not be asked.
QCoro::Task<std::optional<SecretItems>> searchSecretService(QString account) {
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes qtkeychain gives every item it writes.
    QDBusArgument attributes;
    attributes.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    for (const auto& [name, value] : {std::pair{QStringLiteral("server"), Keychain::serviceName()},
                                      std::pair{QStringLiteral("user"), account}}) {
        attributes.beginMapEntry();
        attributes << name << value;
        attributes.endMapEntry();
    }
    attributes.endMap();
    search << QVariant::fromValue(attributes);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        co_return std::nullopt;
    }
    const std::unique_ptr<QDBusPendingCallWatcher, DeleteLater> watcher(
        new QDBusPendingCallWatcher(bus.asyncCall(search)));
    if (!watcher->isFinished()) {
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    }
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
    if (reply.isError()) {
        co_return std::nullopt;
    }
    if (!reply.argumentAt<0>().isEmpty()) {
        co_return SecretItems::Readable;
    }
    co_return reply.argumentAt<1>().isEmpty() ? SecretItems::None : SecretItems::LockedOnly;
}

} // namespace

QString Keychain::serviceName() {
    return QStringLiteral("org.quelm.Quelm");
}

bool Keychain::knownEmpty(const QString& account) const {
    const std::optional<QStringList> known = storedAccounts();
    return known && !known->contains(account);
}

QCoro::Task<std::optional<QString>> Keychain::read(QString account) {
    const std::optional<QStringList> known = storedAccounts();
    if (known && !known->contains(account)) {
        co_return std::nullopt;
    }
    auto job = makeJob<QKeychain::ReadPasswordJob>(account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        // The keychain says the same when the keyring is locked and its owner did not unlock it
        // (or nothing could ask them to): only the Secret Service's own search tells an absent
        // item from one that could not be read.
        const std::optional<SecretItems> items = co_await searchSecretService(account);
        if (items == SecretItems::LockedOnly) {
            throw KeychainError(QKeychain::AccessDenied, QStringLiteral("the keyring is locked"));
        }
        if (items == SecretItems::None) {
            // Removed behind our back, or never stored: the next start need not ask again.
            setStored(account, false);
        }
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw KeychainError(job->error(), job->errorString());
    }
    if (!known) {
        setStored(account, true);
    }
    const QByteArray data = job->binaryData();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(data);
    if (decoder.hasError()) {
        // Bytes that are not text cannot be a token we wrote.
        co_return std::nullopt;
    }
    co_return text;
}

QCoro::Task<void> Keychain::save(QString account, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(account);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        throw KeychainError(job->error(), job->errorString());
    }
    setStored(account, true);
}

QCoro::Task<void> Keychain::remove(QString account) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(account);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw KeychainError(job->error(), job->errorString());
    }
    setStored(account, false);
}

} // namespace quelm
