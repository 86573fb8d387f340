#include "support/AppStateHarness.h"
#include "shell/ContentView.h"
#include "shell/GlobalHotKey.h"
#include "shell/MenuCommands.h"
#include "shell/QuelmApp.h"
#include "shell/updater/UpdaterViewModel.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "support/ScreenTestSetup.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

using namespace quelm;
using namespace quelm::test;

namespace {

// Notes whether the application had made its updater, registered its hot key and given the
// application its icon when a widget of `page` was first painted.
class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(const QuelmApp& app, ContentView::Page page)
        : m_app(app)
        , m_page(page) {
        qApp->installEventFilter(this);
    }

    std::optional<bool> updaterAtFirstPaint;
    std::optional<bool> hotKeyAtFirstPaint;
    std::optional<bool> iconAtFirstPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !updaterAtFirstPaint && m_app.mainWindow()) {
            const ContentView* content = m_app.mainWindow()->contentView();
            const QWidget* page = content->currentPage();
            if (content->page() == m_page && page &&
                (watched == page || page->isAncestorOf(static_cast<QWidget*>(watched)))) {
                updaterAtFirstPaint = m_app.updater() != nullptr;
                hotKeyAtFirstPaint = m_app.hotKey().isRegistered();
                iconAtFirstPaint = !QApplication::windowIcon().isNull();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QuelmApp& m_app;
    ContentView::Page m_page;
};

} // namespace

// What the first screen does not need starts once that screen has been painted.
class TestDeferredStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        resetService();
        QApplication::setWindowIcon(QIcon());
    }

    // Signed out: the updater is made and the hot key registered (outside X11 through the
    // desktop portal on the session bus) after the sign-in screen's first paint, and the menu
    // item is wired to the updater (disabled until the update service is known to be there).
    void updaterAfterTheSignInScreen() {
        Session session;
        TestScreens screens;
        QuelmApp app(screens.registry, session.makeState());
        FirstPaintProbe probe(app, ContentView::Page::Login);
        app.start();
        QVERIFY(!app.updater());
        QTRY_VERIFY(app.updater());
        QCOMPARE(probe.updaterAtFirstPaint, std::optional<bool>(false));
        QCOMPARE(probe.hotKeyAtFirstPaint, std::optional<bool>(false));
        QVERIFY(app.hotKey().isRegistered());
        QCOMPARE(app.commands().checkForUpdates()->isEnabled(), app.updater()->canCheckForUpdates());
    }

    // The application's icon (the windows', the assistant's avatar) is rendered after the sign-in
    // screen's first paint, which does not show it, but is there for the first paint of a screen
    // that may.
    void iconForTheFirstScreenThatShowsIt_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<ContentView::Page>("firstPage");
        QTest::addColumn<bool>("iconAtFirstPaint");
        QTest::newRow("signed out") << false << ContentView::Page::Login << false;
        QTest::newRow("signed in") << true << ContentView::Page::Shell << true;
    }

    void iconForTheFirstScreenThatShowsIt() {
        QFETCH(bool, signedIn);
        QFETCH(ContentView::Page, firstPage);
        QFETCH(bool, iconAtFirstPaint);
        Session session;
        if (signedIn) {
            session.storeSession();
        }
        TestScreens screens;
        QuelmApp app(screens.registry, session.makeState());
        FirstPaintProbe probe(app, firstPage);
        app.start();
        QTRY_VERIFY(probe.iconAtFirstPaint.has_value());
        QCOMPARE(*probe.iconAtFirstPaint, iconAtFirstPaint);
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
    }

    // The item can be chosen from launch: choosing it before the first screen has been painted
    // makes the updater at once, and from then on the item follows it.
    void updateCheckFromLaunch() {
        Session session;
        TestScreens screens;
        QuelmApp app(screens.registry, session.makeState());
        app.start();
        QAction* item = app.commands().checkForUpdates();
        QVERIFY(!app.updater());
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(app.updater());
        QTRY_COMPARE(item->isEnabled(), app.updater()->canCheckForUpdates());
    }

    // The spinner staying up (the service does not answer the start-up sign-in) does not keep
    // the updater back for long.
    void updaterWhileTheSpinnerStays() {
        Session session;
        session.storeSession();
        auto slow = plainAnswer(200, "");
        slow.stall = true;
        slow.times = 1;
        devService().script("GET", "/v1/me", slow);
        TestScreens screens;
        QuelmApp app(screens.registry, session.makeState());
        app.start();
        // The fallback is two seconds of wall-clock time: room for a slow (sanitizer) build.
        QTRY_VERIFY_WITH_TIMEOUT(app.updater(), 15000);
        QCOMPARE(app.mainWindow()->contentView()->page(), ContentView::Page::Loading);
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestDeferredStart)
#include "tst_deferredstart.moc"
