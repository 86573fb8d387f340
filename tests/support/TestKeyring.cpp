/*
 * Drives the Secret Service's default collection over the session D-Bus. Each public call first
 * resolves the "default" alias to a collection path, then locks that collection, unlocks it with
 * the fixed test password, or reads its Locked property. Lock and unlock confirm their effect by
 * reading Locked again afterwards, so their result reflects the collection's state and not only
 * the reply. Every D-Bus error reply is logged through qWarning and reported as false or as an
 * empty path.
 */
#include "support/TestKeyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace quelm::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kPath = QStringLiteral("/org/freedesktop/secrets");
// What with-secret-service gives the keyring daemon.
const QByteArray kPassword = QByteArrayLiteral("quelm-test");

// Each call is synchronous on the session bus and blocks until the daemon replies or the bus call
// times out.
QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

// Only an error reply counts as failure. A normal reply with unexpected arguments passes here, and
// the callers' value() and value<T>() conversions then yield defaults.
bool succeeded(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qWarning("TestKeyring: %s: %s", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

QString TestKeyring::defaultCollection() {
    const QDBusMessage reply = call(kPath, QStringLiteral("org.freedesktop.Secret.Service"),
                                    QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    // An empty path tells lock and unlock to give up before sending anything else.
    return succeeded(reply) ? reply.arguments().value(0).value<QDBusObjectPath>().path() : QString();
}

bool TestKeyring::lock() {
    const QString collection = defaultCollection();
    if (collection.isEmpty()) {
        return false;
    }
    const QDBusMessage reply =
        call(kPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
             {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)})});
    // The Lock reply alone is not trusted: the collection must read as locked afterwards.
    return succeeded(reply) && isLocked();
}

bool TestKeyring::unlock() {
    const QString collection = defaultCollection();
    if (collection.isEmpty()) {
        return false;
    }
    // The password travels as a secret of a session of this connection, unencrypted ("plain").
    const QDBusMessage session =
        call(kPath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (!succeeded(session)) {
        return false;
    }
    // Builds the Secret structure of the Secret Service API: the session path, empty parameters
    // (the plain algorithm uses none), the password bytes and a content type.
    QDBusArgument secret;
    secret.beginStructure();
    // OpenSession's second output is the session object path; its first is an algorithm output
    // that plain leaves unused.
    secret << session.arguments().value(1).value<QDBusObjectPath>() << QByteArray() << kPassword
           << QStringLiteral("text/plain");
    secret.endStructure();
    // The keyring daemon's own way to unlock with the password, without a prompt.
    const QDBusMessage reply =
        call(kPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
             QStringLiteral("UnlockWithMasterPassword"),
             {QVariant::fromValue(QDBusObjectPath(collection)), QVariant::fromValue(secret)});
    // Success means both that the call returned no error and that the collection now reads as
    // unlocked.
    return succeeded(reply) && !isLocked();
}

bool TestKeyring::isLocked() {
    const QString collection = defaultCollection();
    const QDBusMessage reply =
        call(collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    // The Get reply wraps Locked in a variant. An error gives false, so false does not tell an
    // unlocked collection apart from a failed query.
    return succeeded(reply) && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

} // namespace quelm::test
