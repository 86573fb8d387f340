/*
 * Binds one global shortcut through the desktop portal's GlobalShortcuts interface over D-Bus, as
 * a small state machine driven by the portal's answers. probe() reads the interface's version
 * property and reports through available(). bind() runs two portal requests in turn, CreateSession
 * and then BindShortcuts, with m_step recording which answer is awaited. request() subscribes to
 * the Response signal on the request object's path before it makes the call, and onResponse() uses
 * that answer to move to the next step. Once the shortcut is bound, Activated signals for this
 * session and id are passed on as activated().
 */
#include "shell/PortalShortcuts.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace quelm {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The portal answers a{sv} entries holding an object path either as a path or as a string.
QString pathIn(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

} // namespace

// Writes the (sa{sv}) struct the portal expects; the field order must match operator>> below.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

PortalShortcuts::PortalShortcuts(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_bus(bus) {
    // Both types are registered here so that the QList<PortalShortcut> passed to BindShortcuts can
    // be marshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// Closing here ends the portal session, so the desktop drops the binding along with this object.
PortalShortcuts::~PortalShortcuts() {
    close();
}

void PortalShortcuts::probe() {
    // Even without a bus the answer is queued, so a caller that connects to available() after
    // calling probe() still receives it.
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(this, [this] { emit available(false); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kShortcutsInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A failed call, such as a missing portal or interface, gives false, and so does a version
        // below 1.
        emit available(!reply.isError() && reply.value().variant().toUInt() >= 1);
    });
}

void PortalShortcuts::bind(const QString& id, const QString& description, const QString& preferredTrigger) {
    // Clears listeners, the session and the bound flag, but not m_tokens. Tokens therefore never
    // repeat: a first bind uses quelm_session_1 for the session and quelm_request_2 for its
    // request.
    close();
    m_id = id;
    m_description = description;
    m_trigger = preferredTrigger;
    m_step = Step::CreatingSession;
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), QStringLiteral("quelm_session_%1").arg(++m_tokens)}});
}

void PortalShortcuts::close() {
    stopListening();
    if (!m_sessionPath.isEmpty()) {
        m_bus.disconnect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                         SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(kPortalService, m_sessionPath, kSessionInterface, QStringLiteral("Close")));
        m_sessionPath.clear();
    }
    m_step = Step::Idle;
    m_bound = false;
}

void PortalShortcuts::request(const QString& method, QList<QVariant> arguments, QVariantMap options) {
    // The answer comes as a signal on a request object whose path follows from our name and the
    // token; listening there before asking means a quick answer cannot be missed.
    const QString token = QStringLiteral("quelm_request_%1").arg(++m_tokens);
    // Turns a unique name such as ":1.42" into "1_42", the form the portal uses in request paths.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Only one Response subscription exists at a time; an earlier request's answer is no longer
    // heard.
    stopListening();
    m_requestPath = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const QString expected = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (m_requestPath != expected) {
            return; // replaced or closed meanwhile
        }
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        // If the call itself fails, no Response will come, so the step ends here with
        // bound(false).
        if (reply.isError()) {
            stopListening();
            m_step = Step::Idle;
            emit bound(false);
            return;
        }
        // Portals older than the token convention choose the path themselves.
        const QString actual = reply.value().path();
        if (actual != m_requestPath) {
            stopListening();
            m_requestPath = actual;
            m_bus.connect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
        }
    });
}

void PortalShortcuts::stopListening() {
    if (!m_requestPath.isEmpty()) {
        m_bus.disconnect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
        m_requestPath.clear();
    }
}

void PortalShortcuts::onResponse(uint response, const QVariantMap& results) {
    // Each request gets a single Response, so the subscription is dropped before anything else.
    stopListening();
    const Step step = m_step;
    if (response != 0) {
        // Declined by the user (1) or failed (2): no shortcut, and no session worth keeping.
        close();
        emit bound(false);
        return;
    }
    if (step == Step::CreatingSession) {
        // The session handle may arrive as an object path or as a string.
        m_sessionPath = pathIn(results.value(QStringLiteral("session_handle")));
        if (m_sessionPath.isEmpty()) {
            close();
            emit bound(false);
            return;
        }
        // Activated is subscribed before binding so that no early press is missed; onActivated
        // filters what arrives.
        m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        m_step = Step::Binding;
        const PortalShortcut shortcut{m_id,
                                      {{QStringLiteral("description"), m_description},
                                       {QStringLiteral("preferred_trigger"), m_trigger}}};
        // The arguments are the session handle, a list holding the one shortcut and an empty
        // parent-window string; request() appends the options with the token.
        request(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(m_sessionPath)),
                 QVariant::fromValue(QList<PortalShortcut>{shortcut}), QString()},
                {});
    } else if (step == Step::Binding) {
        // The shortcut counts as bound only after this second successful Response.
        m_step = Step::Idle;
        m_bound = true;
        emit bound(true);
    }
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
    // Activated comes from the shared portal object, so it is matched against this session and id,
    // and ignored until binding has succeeded.
    if (m_bound && session.path() == m_sessionPath && id == m_id) {
        emit activated(id);
    }
}

} // namespace quelm
