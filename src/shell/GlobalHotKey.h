#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPair>

#include <functional>

namespace quelm {

// The system-wide shortcut of the quick-ask panel, as a key grab on the X server's root
// window. The application owns one from the start with nothing registered. Where there is no
// X11 connection (a Wayland session without XWayland, offscreen) it stays inactive and says
// so once on stderr. The handler always runs on the GUI thread, queued after the key event.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Replaces any previous registration. Returns whether the key is grabbed; another
    // program holding the same combination makes it fail.
    bool registerHotKey(QKeyCombination combination, Handler handler);
    // Removes the registration, if any; harmless when there is none.
    void unregister();
    bool isRegistered() const { return m_registered; }

    // The (keycode, modifier mask) pairs grabbed on the X server: each combination is grabbed
    // once per Caps Lock / Num Lock state, since the server matches modifiers exactly.
    QList<QPair<quint8, quint16>> grabs() const { return m_grabs; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool m_registered = false;
    quint16 m_modifiers = 0;
    QList<quint8> m_keycodes;
    QList<QPair<quint8, quint16>> m_grabs;
    Handler m_handler;
};

} // namespace quelm
