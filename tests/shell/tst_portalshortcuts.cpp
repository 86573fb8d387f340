// The global hot key through a fake desktop portal on a private session bus: the shortcut is
// bound with the preferred trigger, an activation of it toggles, other activations do not, and
// a declined binding or a bus without the portal leaves the shortcut unbound.

#include "shell/GlobalHotKey.h"
#include "shell/PortalShortcuts.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace quelm;

namespace {

const QString kFakeConnection = QStringLiteral("fake-portal");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

QDBusConnection fakeBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kFakeConnection);
}

} // namespace

// The portal's GlobalShortcuts interface as the desktop serves it, answering every request at
// once with `answer` (0 granted, 1 declined by the user).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    uint answer = 0;
    QString sessionPath;
    QList<PortalShortcut> boundShortcuts;
    int closedSessions = 0;

    uint version() const { return 1; }

    bool start() {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        QDBusConnection bus = fakeBus();
        return bus.registerObject(kPortalPath, this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    void stop() {
        QDBusConnection bus = fakeBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(kPortalPath, QDBusConnection::UnregisterTree);
    }

    // What the desktop sends when the user presses the bound keys.
    void activate(const QString& session, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        fakeBus().send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        sessionPath = kPortalPath + QStringLiteral("/session/") + senderPart() + QLatin1Char('/') +
                      options.value(QStringLiteral("session_handle_token")).toString();
        return respond(options, {{QStringLiteral("session_handle"), sessionPath}});
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<quelm::PortalShortcut>& shortcuts,
                                  const QString&, const QVariantMap& options) {
        if (session.path() == sessionPath) {
            boundShortcuts = shortcuts;
        }
        return respond(options, {});
    }

private:
    QString senderPart() const {
        QString sender = message().service().mid(1);
        return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    // The request object's path follows from the caller's name and its token; the answer comes
    // as its Response signal, after the reply.
    QDBusObjectPath respond(const QVariantMap& options, const QVariantMap& results) {
        const QString path = kPortalPath + QStringLiteral("/request/") + senderPart() + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        const uint code = answer;
        QTimer::singleShot(0, this, [path, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << code << results;
            fakeBus().send(signal);
        });
        return QDBusObjectPath(path);
    }
};

// The session object: Close ends the binding.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    explicit FakeSession(FakePortal& portal)
        : m_portal(portal) {}
public slots:
    void Close() { ++m_portal.closedSessions; }

private:
    FakePortal& m_portal;
};

class TestPortalShortcuts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QSKIP("needs a D-Bus session (run through ctest)");
        }
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QSKIP("the portal serves sessions without an X server");
        }
    }

    // Bound with the preferred trigger; only our session's activation of our shortcut toggles,
    // and after unregistering nothing does.
    void boundAndToggled() {
        FakePortal portal;
        QVERIFY(portal.start());
        int toggles = 0;
        {
            GlobalHotKey hotKey([] { return QDBusConnection::sessionBus(); });
            QVERIFY(hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [&] { ++toggles; }));
            QTRY_VERIFY(hotKey.usesPortal());
            QCOMPARE(portal.boundShortcuts.size(), 1);
            const PortalShortcut& shortcut = portal.boundShortcuts.first();
            QCOMPARE(shortcut.id, QStringLiteral("quick-ask"));
            QCOMPARE(shortcut.properties.value(QStringLiteral("preferred_trigger")).toString(),
                     QStringLiteral("CTRL+SHIFT+space"));
            QVERIFY(!shortcut.properties.value(QStringLiteral("description")).toString().isEmpty());

            portal.activate(portal.sessionPath, QStringLiteral("quick-ask"));
            QTRY_COMPARE(toggles, 1);
            portal.activate(portal.sessionPath, QStringLiteral("quick-ask"));
            QTRY_COMPARE(toggles, 2);

            // Another session's shortcut, or another shortcut of ours, is not the panel's key.
            portal.activate(portal.sessionPath + QStringLiteral("x"), QStringLiteral("quick-ask"));
            portal.activate(portal.sessionPath, QStringLiteral("other"));
            portal.activate(portal.sessionPath, QStringLiteral("quick-ask"));
            // Sent after the two above, so they have been delivered once this one is.
            QTRY_COMPARE(toggles, 3);
        }
        portal.stop();
    }

    void unregisterClosesTheSession() {
        FakePortal portal;
        FakeSession session(portal);
        QVERIFY(portal.start());
        int toggles = 0;
        GlobalHotKey hotKey([] { return QDBusConnection::sessionBus(); });
        hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [&] { ++toggles; });
        QTRY_VERIFY(hotKey.usesPortal());
        const QString bound = portal.sessionPath;
        fakeBus().registerObject(bound, &session, QDBusConnection::ExportAllSlots);
        hotKey.unregister();
        QVERIFY(!hotKey.usesPortal());
        QTRY_COMPARE(portal.closedSessions, 1);
        portal.activate(bound, QStringLiteral("quick-ask"));
        // A later registration answers, so the activation above has been delivered by then.
        hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [&] { ++toggles; });
        QTRY_VERIFY(hotKey.usesPortal());
        QCOMPARE(toggles, 0);
        fakeBus().unregisterObject(bound);
        portal.stop();
    }

    // A declined binding, or a bus without the portal, leaves the key unbound (and without an X
    // server, nothing else to fall back on).
    void notBound_data() {
        QTest::addColumn<bool>("portalThere");
        QTest::newRow("declined by the user") << true;
        QTest::newRow("no portal on the bus") << false;
    }
    void notBound() {
        QFETCH(bool, portalThere);
        FakePortal portal;
        portal.answer = 1;
        if (portalThere) {
            QVERIFY(portal.start());
        }
        PortalShortcuts shortcuts(QDBusConnection::sessionBus());
        bool offered = !portalThere;
        connect(&shortcuts, &PortalShortcuts::available, this, [&](bool yes) { offered = yes; });
        bool answered = false;
        connect(&shortcuts, &PortalShortcuts::available, this, [&] { answered = true; });
        shortcuts.probe();
        QTRY_VERIFY(answered);
        QCOMPARE(offered, portalThere);
        if (portalThere) {
            bool result = true;
            bool done = false;
            connect(&shortcuts, &PortalShortcuts::bound, this, [&](bool ok) {
                result = ok;
                done = true;
            });
            shortcuts.bind(QStringLiteral("quick-ask"), QStringLiteral("panel"), QStringLiteral("CTRL+SHIFT+space"));
            QTRY_VERIFY(done);
            QVERIFY(!result);
            QVERIFY(!shortcuts.isBound());
            portal.stop();
        }
    }
};

QTEST_MAIN(TestPortalShortcuts)
#include "tst_portalshortcuts.moc"
