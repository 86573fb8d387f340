#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quelm {

// One shortcut as the portal's BindShortcuts takes it: (sa{sv}), an id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// A global shortcut bound through the desktop portal's GlobalShortcuts interface: how an
// application on a Wayland desktop gets a system-wide key, with the user's consent. One session
// holding one shortcut; every call is asynchronous, so nothing waits on the portal.
class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit PortalShortcuts(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalShortcuts() override;

    // Asks whether the bus offers the interface; answers with available().
    void probe();
    // Opens a session and binds `id`, suggesting `preferredTrigger` in the portal's notation
    // (e.g. "CTRL+SHIFT+space"); answers with bound(). Replaces an earlier session.
    void bind(const QString& id, const QString& description, const QString& preferredTrigger);
    // Ends the session, if any: the desktop forgets the binding until the next bind().
    void close();

    bool isBound() const { return m_bound; }

signals:
    void available(bool offered);
    void bound(bool ok);
    void activated(const QString& id);

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);

private:
    enum class Step { Idle, CreatingSession, Binding };
    // Asks the portal for `method` with a fresh request token, listening for its answer first.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options);
    void stopListening();

    QDBusConnection m_bus;
    Step m_step = Step::Idle;
    QString m_requestPath;
    QString m_sessionPath;
    QString m_id;
    QString m_description;
    QString m_trigger;
    bool m_bound = false;
    int m_tokens = 0;
};

} // namespace quelm

Q_DECLARE_METATYPE(quelm::PortalShortcut)
