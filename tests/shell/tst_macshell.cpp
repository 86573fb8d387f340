// The signed-in main window: the sidebar column's limits, the detail by section, the
// sidebar's New chat and the sidebar flag.

#include "support/AppStateHarness.h"
#include "shell/mainwindow/MacShell.h"
#include "shell/PersistedFlag.h"
#include "shell/mainwindow/SectionDetail.h"
#include "shell/mainwindow/SidebarNav.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "ui/NavigationStack.h"
#include "stores/workspace/ProfileStore.h"
#include "support/ScreenTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QVBoxLayout>
#include <QPushButton>
#include <QPointer>

using namespace quelm;
using namespace quelm::test;

namespace {

bool insideNavigationStack(QWidget* widget) {
    return NavigationStack::of(widget) != nullptr;
}

} // namespace

class TestMacShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() { resetService(); }

    // Chat shows the chat screen itself; any other section a fresh navigation stack
    // rooted at its screen; coming back rebuilds, choosing the same keeps.
    void detailFollowsSection() {
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        MacShell shell(*state, screens.registry);
        QPointer<QWidget> chat = shell.detail();
        QCOMPARE(chat->objectName(), QStringLiteral("chatScreen"));
        QVERIFY(!insideNavigationStack(chat));

        state->setSelectedSection(AppState::Section::Chat);
        QCOMPARE(shell.detail(), chat.data());

        state->setSelectedSection(AppState::Section::Profile);
        auto* stack = qobject_cast<NavigationStack*>(shell.detail());
        QVERIFY(stack);
        QCOMPARE(stack->depth(), 1);
        auto* detail = qobject_cast<SectionDetail*>(stack->root());
        QVERIFY(detail);
        QCOMPARE(detail->section(), AppState::Section::Profile);

        QTRY_VERIFY(chat.isNull());

        QPointer<QWidget> first = shell.detail();
        state->setSelectedSection(AppState::Section::Chat);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(shell.detail()->objectName(), QStringLiteral("chatScreen"));
    }

    // Pushed screens go with the section.
    void pushedScreensGoWithTheSection() {
        Session session;
        auto state = session.makeState();
        state->setSelectedSection(AppState::Section::Workspace);
        TestScreens screens;
        MacShell shell(*state, screens.registry);
        auto* stack = qobject_cast<NavigationStack*>(shell.detail());
        QVERIFY(stack);
        QPointer<QWidget> pushed = new QWidget;
        stack->push(pushed);
        QCOMPARE(stack->depth(), 2);
        state->setSelectedSection(AppState::Section::Admin);
        QTRY_VERIFY(pushed.isNull());
        QCOMPARE(qobject_cast<NavigationStack*>(shell.detail())->depth(), 1);
    }

    void sidebarWidthLimits_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("expected");
        QTest::newRow("narrower than 200") << 120 << 200;
        QTest::newRow("between") << 240 << 240;
        QTest::newRow("wider than 280") << 500 << 280;
    }
    void sidebarWidthLimits() {
        QFETCH(int, asked);
        QFETCH(int, expected);
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        MacShell shell(*state, screens.registry);
        shell.resize(1000, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QCOMPARE(shell.sidebar()->width(), MacShell::kSidebarIdeal);
        shell.splitter()->setSizes({asked, 1000 - asked});
        QCOMPARE(shell.sidebar()->width(), expected);
        QTRY_VERIFY(!state->profile()->isLoading());
    }

    // The sidebar's New chat starts over in the chat section without asking for focus.
    void sidebarNewChat() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        runTask(state->openConversation(state->conversations()->first().id));
        QVERIFY(!state->messages().isEmpty());
        state->setSelectedSection(AppState::Section::Profile);
        TestScreens screens;
        MacShell shell(*state, screens.registry);
        const qint64 focus = state->focusInputRequest();
        shell.sidebar()->findChild<QAbstractButton*>(QStringLiteral("newChatButton"))->click();
        QVERIFY(state->messages().isEmpty());
        QCOMPARE(state->selectedSection(), AppState::Section::Chat);
        QCOMPARE(state->focusInputRequest(), focus);
        QCOMPARE(shell.detail()->objectName(), QStringLiteral("chatScreen"));
    }

    // The sidebar flag collapses and restores the column.
    void sidebarFlagCollapsesTheColumn() {
        QSettings(PersistedFlag::organization(), PersistedFlag::application()).clear();
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        TestScreens screens;
        MacShell shell(*state, screens.registry, &flag);
        shell.resize(1000, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QVERIFY(shell.sidebar()->isVisible());
        flag.setValue(true);
        QTRY_VERIFY(!shell.sidebar()->isVisible());
        flag.setValue(false);
        QTRY_VERIFY(shell.sidebar()->isVisible());
        QTRY_COMPARE(shell.sidebar()->width(), MacShell::kSidebarIdeal);
        QTRY_VERIFY(!state->profile()->isLoading());
    }

    // Ctrl+F's request shows a collapsed sidebar and puts the keyboard in its search.
    void historySearchShowsACollapsedSidebar() {
        QSettings(PersistedFlag::organization(), PersistedFlag::application()).clear();
        Session session;
        auto state = session.makeState();
        PersistedFlag flag(QStringLiteral("quelm.sidebar.collapsed"));
        flag.setValue(true);
        TestScreens screens;
        MacShell shell(*state, screens.registry, &flag);
        shell.resize(1000, 700);
        shell.show();
        QApplication::setActiveWindow(&shell);
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        QVERIFY(!shell.sidebar()->isVisible());
        state->requestHistorySearchFocus();
        QVERIFY(!flag.value());
        QTRY_VERIFY(shell.sidebar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), shell.sidebar()->searchField());
        QTRY_VERIFY(!state->profile()->isLoading());
    }

    // The keyboard moves with the screen when the section changes under it: into the composer
    // for the chat, to the section's row in the sidebar otherwise; never to "New chat", and
    // never to a control of the new screen, whose first may sign out. A pushed screen takes it
    // at Back; back on the root screen, with the control that opened the screen gone, the row.
    void keyboardFollowsTheScreen() {
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        QPointer<QPushButton> signOut;
        screens.registry.add(AppState::Section::Profile, [&signOut](AppState&, QWidget* parent) {
            auto* screen = new QWidget(parent);
            signOut = new QPushButton(QStringLiteral("Sign out"), screen);
            signOut->setObjectName(QStringLiteral("signOutButton"));
            (new QVBoxLayout(screen))->addWidget(signOut);
            return screen;
        });
        MacShell shell(*state, screens.registry);
        shell.resize(1000, 700);
        shell.show();
        QApplication::setActiveWindow(&shell);
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        const auto focusName = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none");
        };
        state->requestInputFocus();
        QCOMPARE(focusName(), QStringLiteral("composerInput"));
        state->setSelectedSection(AppState::Section::Profile);
        QCOMPARE(focusName(), QStringLiteral("sectionRow_profile"));
        // From the row, back to the chat: the composer.
        state->setSelectedSection(AppState::Section::Chat);
        QCOMPARE(focusName(), QStringLiteral("composerInput"));

        state->setSelectedSection(AppState::Section::Profile);
        QVERIFY(signOut);
        signOut->setFocus(Qt::TabFocusReason); // Tab reached it
        auto* stack = qobject_cast<NavigationStack*>(shell.detail());
        QVERIFY(stack);
        auto* pushed = new QWidget;
        auto* remove = new QPushButton(QStringLiteral("Delete"), pushed);
        (new QVBoxLayout(pushed))->addWidget(remove);
        stack->push(pushed);
        QCOMPARE(focusName(), QStringLiteral("navigationBack"));
        delete signOut.data();
        stack->pop();
        QCOMPARE(focusName(), QStringLiteral("sectionRow_profile"));

        shell.detail()->setFocus(); // a screen's own control, say
        state->setSelectedSection(AppState::Section::Chat);
        QCOMPARE(focusName(), QStringLiteral("composerInput"));
        QTRY_VERIFY(!state->profile()->isLoading());
    }

private:
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestMacShell)
#include "tst_macshell.moc"
