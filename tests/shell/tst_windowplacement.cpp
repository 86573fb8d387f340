// Where the windows open: the compact window under the tray icon and on the screen, the settings
// window over the main window, the main window where it was left, minimum sizes that fit the
// screen, and the keys that close the secondary windows.

#include "support/AppStateHarness.h"
#include "shell/AppDelegate.h"
#include "shell/GlobalHotKey.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/QuelmApp.h"
#include "shell/mainwindow/MacRoot.h"
#include "shell/settings/SettingsView.h"
#include "shell/traywindow/MenuBarWindow.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "ui/WindowPlacement.h"
#include "support/ScreenTestSetup.h"

#include <QAction>
#include <QScreen>
#include <QSettings>

using namespace quelm;
using namespace quelm::test;

namespace {

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

    // The main window as the app builds it.
    struct MainWindow {
        explicit MainWindow(AppState& state, QWidget* frame = nullptr)
            : commands(state, screens.registry, flag)
            , window(state, screens.registry, hotKey, delegate, commands, flag, frame) {}
        PersistedFlag flag{QStringLiteral("quelm.sidebar.collapsed")};
        TestScreens screens;
        MenuCommands commands;
        GlobalHotKey hotKey;
        AppDelegate delegate;
        MacRoot window;
    };

private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        resetService();
        QSettings(PersistedFlag::organization(), PersistedFlag::application()).remove(MacRoot::geometryKey());
    }

    // On a 1440 × 900 screen with a 28 px panel at the top (or the bottom).
    void nearTheTrayIcon_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect belowTopPanel(0, 28, 1440, 872);
        const QRect aboveBottomPanel(0, 0, 1440, 872);
        QTest::newRow("icon at the right end of a top panel")
            << QRect(1400, 2, 24, 24) << QPoint() << QSize(482, 580) << belowTopPanel << QPoint(952, 34);
        QTest::newRow("icon in the middle of a top panel")
            << QRect(708, 2, 24, 24) << QPoint() << QSize(482, 580) << belowTopPanel << QPoint(478, 34);
        QTest::newRow("icon at the right end of a bottom panel")
            << QRect(1400, 874, 24, 24) << QPoint() << QSize(482, 580) << aboveBottomPanel
            << QPoint(952, 286);
        QTest::newRow("no icon geometry: under the cursor, kept on screen")
            << QRect() << QPoint(720, 700) << QSize(482, 580) << aboveBottomPanel << QPoint(479, 286);
        QTest::newRow("larger than the screen: its top-left corner stays on it")
            << QRect(1400, 2, 24, 24) << QPoint() << QSize(1600, 1000) << belowTopPanel << QPoint(0, 28);
    }
    void nearTheTrayIcon() {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, cursor);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::nearAnchor(anchor, cursor, size, available), expected);
    }

    void centredOnAWindow_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // The screen: 1440 × 872 under a top panel.
        QTest::newRow("main window in the middle")
            << QRect(230, 100, 980, 700) << QSize(460, 260) << QPoint(490, 320);
        QTest::newRow("main window reaching below the screen")
            << QRect(230, 600, 980, 700) << QSize(460, 260) << QPoint(490, 634);
        QTest::newRow("main window half off the left edge")
            << QRect(-700, 100, 980, 700) << QSize(460, 260) << QPoint(6, 320);
    }
    void centredOnAWindow() {
        QFETCH(QRect, frame);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(WindowPlacement::centredOn(frame, size, QRect(0, 28, 1440, 872)), expected);
    }

    // At a scale factor of 2 a 1440 × 900 screen is 720 × 450: a minimum of 600 px would keep the
    // bottom of the window (the composer) out of reach even maximised.
    void minimumSizeFitsTheScreen_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("fits") << QSize(480, 600) << QSize(1440, 872) << QSize(0, 30) << QSize(480, 600);
        QTest::newRow("too tall at scale 2")
            << QSize(480, 600) << QSize(720, 436) << QSize(0, 30) << QSize(480, 406);
        QTest::newRow("too wide and tall")
            << QSize(480, 480) << QSize(400, 300) << QSize(2, 30) << QSize(398, 270);
    }
    void minimumSizeFitsTheScreen() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, available);
        QFETCH(QSize, frame);
        QFETCH(QSize, expected);
        QCOMPARE(WindowPlacement::boundedMinimum(wanted, available, frame), expected);
    }

    void savedFrameReachable_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("on the screen") << QRect(100, 100, 980, 700) << true;
        QTest::newRow("mostly past the right edge") << QRect(1300, 100, 980, 700) << true;
        QTest::newRow("on a monitor since unplugged") << QRect(1500, 100, 980, 700) << false;
        QTest::newRow("only a sliver showing") << QRect(1430, 100, 980, 700) << false;
        QTest::newRow("above the screen") << QRect(100, -800, 980, 700) << false;
    }
    void savedFrameReachable() {
        QFETCH(QRect, frame);
        QFETCH(bool, reachable);
        QCOMPARE(WindowPlacement::isReachable(frame, {QRect(0, 0, 1440, 900)}), reachable);
    }

    // The main window reopens with the size and place it was closed with; the first start and a
    // saved place no screen shows get the default size, on a screen.
    void mainWindowReopensWhereItWasLeft() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        QSize defaultSize;
        {
            MainWindow first(*state);
            defaultSize = first.window.size();
            first.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first.window));
            first.window.setGeometry(40, 30, 740, 540);
            first.window.close();
        }
        QCOMPARE(defaultSize, QSize(980, 700));
        MainWindow second(*state);
        QCOMPARE(second.window.geometry(), QRect(40, 30, 740, 540));

        // A frame saved on a screen that has gone.
        QWidget elsewhere;
        elsewhere.setGeometry(9000, 9000, 620, 510);
        QSettings(PersistedFlag::organization(), PersistedFlag::application())
            .setValue(MacRoot::geometryKey(), elsewhere.saveGeometry());
        MainWindow third(*state);
        QVERIFY(WindowPlacement::isReachable(third.window.frameGeometry(), screenAreas()));
    }

    // Started by the launcher, the main window fills the frame the launcher placed and showed:
    // the frame is the window that is titled, saved and reopened where it was left.
    void mainWindowInTheLaunchersFrame() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        QWidget placed;
        placed.setGeometry(60, 50, 760, 560);
        QSettings(PersistedFlag::organization(), PersistedFlag::application())
            .setValue(MacRoot::geometryKey(), placed.saveGeometry());
        {
            QWidget frame;
            WindowPlacement::restoreMainWindow(
                &frame, QSettings(PersistedFlag::organization(), PersistedFlag::application())
                            .value(MacRoot::geometryKey())
                            .toByteArray());
            QCOMPARE(frame.geometry(), QRect(60, 50, 760, 560));
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            MainWindow main(*state, &frame);
            main.window.show();
            QVERIFY(!main.window.isWindow());
            QCOMPARE(main.window.window(), &frame);
            QCOMPARE(frame.windowTitle(), QStringLiteral("quelm"));
            QCOMPARE(frame.geometry(), QRect(60, 50, 760, 560));
            QTRY_COMPARE(main.window.geometry(), frame.rect());
            frame.setGeometry(90, 70, 700, 520);
            frame.close();
        }
        MainWindow reopened(*state);
        QCOMPARE(reopened.window.geometry(), QRect(90, 70, 700, 520));
    }

    // The compact window is placed once it has its final size (the chat screen's minimum
    // widens it past its size hint) and lies wholly on the screen; Escape closes it.
    void compactWindowOnScreenAndEscape() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        TestScreens screens;
        MenuBarWindow window(*state, screens.registry);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen->availableGeometry();
        window.showAt(QRect(available.right() - 30, available.top(), 24, 24));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(available.contains(window.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                                .arg(window.x())
                                                                                .arg(window.y())
                                                                                .arg(window.width())
                                                                                .arg(window.height())));
        QApplication::setActiveWindow(&window);
        QWidget* focused = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // The settings window opens over the main window; Escape and Ctrl+W close it.
    void settingsWindowOverTheMainWindow_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Escape") << Qt::Key_Escape << Qt::KeyboardModifiers();
        QTest::newRow("Ctrl+W") << Qt::Key_W << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void settingsWindowOverTheMainWindow() {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Session session;
        TestScreens screens;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        QuelmApp app(screens.registry, std::move(state));
        app.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        app.mainWindow()->setGeometry(40, 30, 740, 540);
        app.showSettings();
        SettingsView* settings = app.settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        const QPoint offset = settings->frameGeometry().center() - app.mainWindow()->frameGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

        QApplication::setActiveWindow(settings);
        QTest::keyClick(settings, key, modifiers);
        QVERIFY(!settings->isVisible());
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
