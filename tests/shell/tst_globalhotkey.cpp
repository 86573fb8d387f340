// The global hot key on a virtual X server: what is grabbed, what a re-registration leaves
// behind, and a key press from another client reaching the handler on the GUI thread.

#include "shell/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

using namespace quelm;

namespace {

// Another X client, to see which combinations the server still hands out.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(m_connection); }

    // Whether this client could grab the combination (ctrl+shift + key, no lock), releasing it again.
    bool canGrab(xcb_keysym_t sym) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const quint16 mask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
        xcb_generic_error_t* error =
            xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 1, root, mask, code,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return false;
        }
        xcb_ungrab_key(m_connection, code, root, mask);
        xcb_flush(m_connection);
        return true;
    }

private:
    xcb_connection_t* m_connection;
};

// Sees the focus news of the keyboard grab's end, before anyone else's filter.
struct UngrabWatch : QAbstractNativeEventFilter {
    bool seen = false;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t") {
            auto* event = static_cast<xcb_generic_event_t*>(message);
            seen = seen || ((event->response_type & ~0x80) == XCB_FOCUS_IN &&
                            reinterpret_cast<xcb_focus_in_event_t*>(event)->mode == XCB_NOTIFY_MODE_UNGRAB);
        }
        return false;
    }
};

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace

class TestGlobalHotKey : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs an X server (run through ctest)");
        }
    }

    // Every Caps Lock / Num Lock state is grabbed, and a second registration releases the first.
    void oneGrabAfterReRegistration() {
        GlobalHotKey hotKey;
        QVERIFY(hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [] {}));
        QCOMPARE(hotKey.grabs().size(), 4);
        OtherClient other;
        QVERIFY(!other.canGrab(' '));

        QVERIFY(hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_K, [] {}));
        QCOMPARE(hotKey.grabs().size(), 4);
        QVERIFY(other.canGrab(' '));
        QVERIFY(!other.canGrab('k'));

        hotKey.unregister();
        QVERIFY(!hotKey.isRegistered());
        QVERIFY(hotKey.grabs().isEmpty());
        QVERIFY(other.canGrab('k'));
    }

    // A press sent by another program runs the handler once, on the GUI thread.
    void pressRunsTheHandler() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("xdotool is not installed");
        }
        GlobalHotKey hotKey;
        int presses = 0;
        QThread* thread = nullptr;
        QVERIFY(hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [&] {
            ++presses;
            thread = QThread::currentThread();
        }));
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}),
                 0);
        QTRY_COMPARE(presses, 1);
        QCOMPARE(thread, qApp->thread());
    }

    // While the key is held the server grabs the keyboard, telling the focused window that it
    // lost the keyboard and, once the key is up, that it has it back: no change of focus. A
    // window that the handler made active meanwhile stays active when the key comes up.
    void keyUpLeavesTheHandlersWindowActive() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("xdotool is not installed");
        }
        QWidget below;
        below.setWindowTitle(QStringLiteral("below"));
        below.show();
        below.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&below));
        QWidget panel;
        GlobalHotKey hotKey;
        QVERIFY(hotKey.registerHotKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Space, [&] {
            panel.show();
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(&panel);
            QT_WARNING_POP
        }));
        UngrabWatch watch;
        qApp->installNativeEventFilter(&watch);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE(QApplication::activeWindow(), &panel);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+space")}));
        QTRY_VERIFY(watch.seen);
        // What Qt made of it is handed on within the next turns of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        qApp->removeNativeEventFilter(&watch);
        QCOMPARE(QApplication::activeWindow(), &panel);
    }
};

QTEST_MAIN(TestGlobalHotKey)
#include "tst_globalhotkey.moc"
