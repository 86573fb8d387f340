#pragma once

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

namespace quelm {

class PortalShortcuts;

// The system-wide shortcut of the quick-ask panel. In a Wayland session whose desktop portal
// offers global shortcuts it is bound there, with the user's consent; otherwise it is a key
// grab on the X server's root window. The application owns one
// from the start with nothing registered. With neither (a Wayland session without the portal's
// interface or XWayland, offscreen) it stays inactive and says so once on stderr. The handler
// always runs on the GUI thread, queued after the key event.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // The X11 grab alone.
    explicit GlobalHotKey(QObject* parent = nullptr);
    // The portal on the bus `portalBus` gives when it offers global shortcuts, else the X11 grab.
    // The bus is asked for on the first registration, so connecting to it costs the start nothing.
    explicit GlobalHotKey(std::function<QDBusConnection()> portalBus, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Replaces any previous registration. Returns whether the key is grabbed, or being bound
    // through the portal (then usesPortal() says so once it is); another program holding the
    // same combination makes a grab fail.
    bool registerHotKey(QKeyCombination combination, Handler handler);
    // Whether the portal holds the shortcut now.
    bool usesPortal() const;
    // Removes the registration, if any; harmless when there is none.
    void unregister();
    bool isRegistered() const { return m_registered; }

    // The (keycode, modifier mask) pairs grabbed on the X server: each combination is grabbed
    // once per Caps Lock / Num Lock state, since the server matches modifiers exactly.
    QList<QPair<quint8, quint16>> grabs() const { return m_grabs; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool grab(QKeyCombination combination);
    void onPortalAvailable(bool offered);
    void onPortalBound(bool ok);

    std::function<QDBusConnection()> m_portalBus;
    PortalShortcuts* m_portal = nullptr;
    // Probes of the portal still unanswered: only the last one's answer counts.
    int m_pendingProbes = 0;
    QKeyCombination m_combination;
    bool m_registered = false;
    quint16 m_modifiers = 0;
    QList<quint8> m_keycodes;
    QList<QPair<quint8, quint16>> m_grabs;
    Handler m_handler;
};

} // namespace quelm
