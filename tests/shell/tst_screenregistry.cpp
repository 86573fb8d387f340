// The section → screen registry: which sections it offers, and that one registration is all
// a section needs to appear in the menu, the settings and the main window.

#include "support/AppStateHarness.h"
#include "shell/MenuCommands.h"
#include "shell/PersistedFlag.h"
#include "shell/ScreenRegistry.h"
#include "shell/mainwindow/MacShell.h"
#include "shell/mainwindow/SectionDetail.h"
#include "shell/settings/AccountPane.h"
#include "shell/settings/SettingsView.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "ui/NavigationStack.h"
#include "support/ScreenTestSetup.h"

#include <QAction>
#include <QSettings>
#include <QTemporaryDir>

using namespace quelm;
using namespace quelm::test;

namespace {

QWidget* makeProfileScreen(AppState&, QWidget* parent) {
    auto* screen = new QWidget(parent);
    screen->setObjectName(QStringLiteral("profileScreen"));
    return screen;
}

} // namespace

class TestScreenRegistry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() { resetService(); }

    void offered_data() {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("predicate"); // -1: none, 0: says no, 1: says yes
        QTest::addColumn<bool>("offered");
        QTest::newRow("not registered") << false << -1 << false;
        QTest::newRow("registered") << true << -1 << true;
        QTest::newRow("predicate says yes") << true << 1 << true;
        QTest::newRow("predicate says no") << true << 0 << false;
    }
    // A section is offered when registered and its predicate, if any, agrees; only an offered
    // section's screen is built.
    void offered() {
        QFETCH(bool, registered);
        QFETCH(int, predicate);
        QFETCH(bool, offered);
        Session session;
        auto state = session.makeState();
        ScreenRegistry registry;
        const AppState* asked = nullptr;
        if (registered) {
            ScreenRegistry::Predicate says;
            if (predicate >= 0) {
                says = [&asked, predicate](const AppState& s) {
                    asked = &s;
                    return predicate == 1;
                };
            }
            registry.add(AppState::Section::Profile, makeProfileScreen, says);
        }
        QCOMPARE(registry.isOffered(AppState::Section::Profile, *state), offered);
        QCOMPARE(asked, predicate >= 0 ? state.get() : nullptr);
        QVERIFY(!registry.isOffered(AppState::Section::Admin, *state));

        QWidget host;
        QWidget* screen = registry.makeScreen(AppState::Section::Profile, *state, &host);
        QCOMPARE(screen != nullptr, offered);
        if (screen) {
            QCOMPARE(screen->parentWidget(), &host);
            QCOMPARE(screen->objectName(), QStringLiteral("profileScreen"));
        }
    }

    // Registering the profile screen is all it takes: the menu gets its item, the settings
    // their way to it, and the main window shows it in a navigation stack.
    void oneRegistrationOffersTheSection() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        TestScreens screens;
        screens.registry.add(AppState::Section::Profile, makeProfileScreen);

        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        MenuCommands commands(*state, screens.registry, flag);
        QStringList items;
        for (QAction* action : commands.sectionActions()) {
            items << action->text() + QLatin1Char(' ') + action->shortcut().toString();
        }
        QCOMPARE(items, (QStringList{"Chat Ctrl+1", "Profile Ctrl+2"}));

        SettingsView settings(*state, screens.registry);
        QVERIFY(settings.accountPane()->showsWorkspaceSection());

        state->setSelectedSection(AppState::Section::Profile);
        MacShell shell(*state, screens.registry);
        auto* stack = qobject_cast<NavigationStack*>(shell.detail());
        QVERIFY(stack);
        auto* detail = qobject_cast<SectionDetail*>(stack->root());
        QVERIFY(detail);
        QVERIFY(detail->screen());
        QCOMPARE(detail->screen()->objectName(), QStringLiteral("profileScreen"));
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestScreenRegistry)
#include "tst_screenregistry.moc"
