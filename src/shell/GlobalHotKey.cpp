#include "shell/GlobalHotKey.h"

#include "shell/PortalShortcuts.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>

namespace quelm {

namespace {

// Caps Lock and Num Lock (Mod2 on every common layout) change the state the server reports.
constexpr quint16 kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

xcb_connection_t* x11Connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

quint16 modifierMask(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

// Qt's codes for Latin-1 keys are the upper-case keysyms; the keyboard maps the lower-case ones.
xcb_keysym_t keysym(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return xcb_keysym_t(key - Qt::Key_A + 'a');
    }
    return key < 0x100 ? xcb_keysym_t(key) : XCB_NO_SYMBOL;
}

void sayInactiveOnce() {
    static bool said = false;
    if (!said) {
        said = true;
        std::fputs("quelm: neither the desktop portal's global shortcuts nor an X11 display is here; the "
                   "global hot key is not available.\n",
                   stderr);
    }
}

// The portal's notation for a key combination, e.g. "CTRL+SHIFT+space".
QString portalTrigger(QKeyCombination combination) {
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) {
        parts << QStringLiteral("CTRL");
    }
    if (modifiers & Qt::AltModifier) {
        parts << QStringLiteral("ALT");
    }
    if (modifiers & Qt::ShiftModifier) {
        parts << QStringLiteral("SHIFT");
    }
    if (modifiers & Qt::MetaModifier) {
        parts << QStringLiteral("LOGO");
    }
    const Qt::Key key = combination.key();
    if (key == Qt::Key_Space) {
        parts << QStringLiteral("space");
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        parts << QString(QChar(char16_t('a' + (key - Qt::Key_A))));
    } else {
        parts << QKeySequence(key).toString(QKeySequence::PortableText);
    }
    return parts.join(QLatin1Char('+'));
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject* parent)
    : QObject(parent) {}

GlobalHotKey::GlobalHotKey(std::function<QDBusConnection()> portalBus, QObject* parent)
    : QObject(parent)
    , m_portalBus(std::move(portalBus)) {}

GlobalHotKey::~GlobalHotKey() {
    unregister();
}

bool GlobalHotKey::registerHotKey(QKeyCombination combination, Handler handler) {
    unregister();
    m_registered = true;
    m_handler = std::move(handler);
    m_combination = combination;
    // An X server grab serves an X11 session at once; under Wayland it would fire only while one
    // of our windows has the keyboard, so there the portal comes first.
    const bool waylandSession = !x11Connection() || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (m_portalBus && waylandSession && !m_portal) {
        m_portal = new PortalShortcuts(m_portalBus(), this);
        connect(m_portal, &PortalShortcuts::available, this, &GlobalHotKey::onPortalAvailable);
        connect(m_portal, &PortalShortcuts::bound, this, &GlobalHotKey::onPortalBound);
        connect(m_portal, &PortalShortcuts::activated, this, [this] {
            if (m_handler) {
                QMetaObject::invokeMethod(this, [handler = m_handler] { handler(); }, Qt::QueuedConnection);
            }
        });
    }
    if (m_portal && waylandSession) {
        ++m_pendingProbes;
        m_portal->probe();
        return true;
    }
    return grab(combination);
}

bool GlobalHotKey::usesPortal() const {
    return m_portal && m_portal->isBound();
}

void GlobalHotKey::onPortalAvailable(bool offered) {
    if (--m_pendingProbes > 0 || !m_registered) {
        return;
    }
    if (offered) {
        m_portal->bind(QStringLiteral("quick-ask"), tr("Show or hide the quick-ask panel"),
                       portalTrigger(m_combination));
    } else {
        grab(m_combination);
    }
}

void GlobalHotKey::onPortalBound(bool ok) {
    // Declined or failed: the X11 grab is the next best, where there is an X server.
    if (!ok && m_registered) {
        grab(m_combination);
    }
}

bool GlobalHotKey::grab(QKeyCombination combination) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        sayInactiveOnce();
        return false;
    }
    const xcb_window_t root = rootWindow(connection);
    m_modifiers = modifierMask(combination.keyboardModifiers());
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym(combination.key()))) {
        for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            if (!m_keycodes.contains(*code)) {
                m_keycodes.append(*code);
            }
        }
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);

    bool complete = !m_keycodes.isEmpty();
    for (quint8 code : std::as_const(m_keycodes)) {
        for (quint16 lock : kLockMasks) {
            const quint16 mask = m_modifiers | lock;
            xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 1, root, mask, code,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                // Another program holds this combination.
                std::free(error);
                complete = false;
                continue;
            }
            m_grabs.append({code, mask});
        }
    }
    xcb_flush(connection);
    if (!m_grabs.isEmpty()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    return complete;
}

void GlobalHotKey::unregister() {
    if (m_portal) {
        m_portal->close();
    }
    if (!m_grabs.isEmpty()) {
        if (xcb_connection_t* connection = x11Connection()) {
            const xcb_window_t root = rootWindow(connection);
            for (const auto& [code, mask] : std::as_const(m_grabs)) {
                xcb_ungrab_key(connection, code, root, mask);
            }
            // Waits until the server has done it, as the grabs do: once this returns, another
            // program asking for the combination gets it (unwaited, its request could still be
            // served before ours).
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }
    m_grabs.clear();
    m_keycodes.clear();
    m_handler = nullptr;
    m_registered = false;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty()) {
        return false;
    }
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        // While the hot key is held the server grabs the keyboard for us: it tells the focused
        // window that it lost the keyboard (before the key's press), and once the key is up that
        // it has it again. Neither is a change of focus, and the second comes after the handler
        // may have shown and activated a panel: Qt would hand the keyboard back to the window
        // below, and the panel, which hides when it loses the keyboard, would go at once. So no
        // grab's news reaches Qt (a grab by another program changes no focus either); a focus
        // that really moves while a grab lasts is reported apart, and passes.
        const quint8 mode = reinterpret_cast<xcb_focus_in_event_t*>(event)->mode;
        return mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    const quint16 relevant =
        key->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    if (!m_keycodes.contains(key->detail) || relevant != m_modifiers) {
        return false;
    }
    if (type == XCB_KEY_PRESS && m_handler) {
        // Queued: the handler may show windows, which must not happen inside event dispatch.
        QMetaObject::invokeMethod(
            this, [handler = m_handler] { handler(); }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace quelm
