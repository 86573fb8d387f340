// The settings window's account pane: who is signed in, "Sign out" in every state but
// pressable only while someone is signed in, the way to the profile only while signed in; the
// window opens with the keyboard off "Sign out".

#include "support/AppStateHarness.h"
#include "shell/settings/AccountPane.h"
#include "shell/settings/SettingsView.h"
#include "support/TestBrowser.h"
#include "support/UntrustedText.h"
#include "support/TestScreens.h"
#include "ui/Motion.h"
#include "stores/workspace/ProfileStore.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

using Kind = AuthStatus::Kind;

void setUser(const QJsonValue& name, const QJsonValue& email) {
    devService().withState([&](dev::DevState& s) {
        QJsonObject user = s.me.value("user").toObject();
        user.remove("name");
        user.remove("email");
        if (!name.isUndefined()) {
            user.insert("name", name);
        }
        if (!email.isUndefined()) {
            user.insert("email", email);
        }
        s.me.insert("user", user);
    });
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        devService();
        Motion::setScale(0);
    }
    void init() {
        resetService();
        m_browser = std::make_unique<TestBrowser>();
    }
    void cleanup() { m_browser.reset(); }

    // Signed in: the email, else the name, else the user id, shown verbatim.
    void identityFallback_data() {
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<QJsonValue>("email");
        QTest::addColumn<bool>("expectUserId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("email and name")
            << QJsonValue("Ada Lovelace") << QJsonValue("ada@example.com") << false << "ada@example.com";
        QTest::newRow("name only") << QJsonValue("Ada Lovelace") << QJsonValue(QJsonValue::Undefined) << false
                                   << "Ada Lovelace";
        QTest::newRow("neither") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined)
                                 << true << "";
    }
    void identityFallback() {
        QFETCH(QJsonValue, name);
        QFETCH(QJsonValue, email);
        QFETCH(bool, expectUserId);
        QFETCH(QString, expected);
        setUser(name, email);

        Session session;
        auto state = session.makeState();
        TestScreens screens;
        SettingsView window(*state, screens.registry);
        AccountPane& pane = *window.accountPane();
        window.show();
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        if (expectUserId) {
            expected = state->session()->authStatus().me->userId;
            QVERIFY(!expected.isEmpty());
        }
        auto* identity = pane.findChild<QLabel*>(QStringLiteral("identityText"));
        QCOMPARE(identity->text(), expected);
        QCOMPARE(identity->textFormat(), Qt::PlainText);
        QCOMPARE(pane.findChild<QGroupBox*>(QStringLiteral("signedInSection"))->title(),
                 QStringLiteral("Signed in"));
        QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("signOutButton"))->isVisible());
        QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("signOutButton"))->isEnabled());
        QCOMPARE(pane.showsWorkspaceSection(),
                 screens.registry.isOffered(AppState::Section::Profile, *state));
        QTRY_VERIFY(!state->profile()->isLoading());
    }

    // Every other state: "Not signed in" under a title that does not say "Signed in", "Sign out"
    // still there but not pressable, no way to the profile.
    void notSignedIn_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("bootstrapping") << Kind::Bootstrapping;
        QTest::newRow("loggedOut") << Kind::LoggedOut;
        QTest::newRow("error") << Kind::Error;
    }
    void notSignedIn() {
        QFETCH(Kind, kind);
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        SettingsView window(*state, screens.registry);
        AccountPane& pane = *window.accountPane();
        window.show();
        if (kind == Kind::LoggedOut) {
            runTask(state->session()->bootstrap(CancelToken()));
        } else if (kind == Kind::Error) {
            devService().withState([](dev::DevState& s) {
                s.extras["auth"] = QJsonObject{{"redirect", "deny"}};
            });
            runTask(state->session()->signIn());
        }
        QCOMPARE(state->session()->authStatus().kind, kind);
        QCOMPARE(pane.findChild<QLabel*>(QStringLiteral("identityText"))->text(),
                 QStringLiteral("Not signed in"));
        QVERIFY(pane.findChild<QGroupBox*>(QStringLiteral("signedInSection"))->title() !=
                QStringLiteral("Signed in"));
        QVERIFY(pane.findChild<QPushButton*>(QStringLiteral("signOutButton"))->isVisible());
        QVERIFY(!pane.findChild<QPushButton*>(QStringLiteral("signOutButton"))->isEnabled());
        QVERIFY(!pane.showsWorkspaceSection());
    }

    // Sign out follows through while the window stays open: the pane then reads as signed out,
    // its "Sign out" no longer pressable. With nobody signed in it cannot be pressed at all.
    void signOutFromAnyState_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("nobody signed in") << false;
    }
    void signOutFromAnyState() {
        QFETCH(bool, signedIn);
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        SettingsView window(*state, screens.registry);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (signedIn) {
            runTask(state->session()->signIn());
            QTRY_VERIFY(!state->profile()->isLoading());
            QVERIFY(session.storedToken());
        }
        auto* signOut = window.findChild<QPushButton*>(QStringLiteral("signOutButton"));
        QCOMPARE(signOut->isEnabled(), signedIn);
        if (!signedIn) {
            QTest::mouseClick(signOut, Qt::LeftButton);
            waitForRequestsSent(devService());
            QVERIFY(devService().requests("POST", "/auth/oauth2/revoke").empty());
            return;
        }
        // From the keyboard: the buttons that go with the account leave it on the window, where
        // Tab can move on from, not on a hidden button.
        signOut->setFocus(Qt::TabFocusReason);
        QTest::keyClick(signOut, Qt::Key_Space);
        QTRY_COMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QCOMPARE(QApplication::focusWidget(), &window);
        QVERIFY(!session.storedToken());
        QCOMPARE(window.accountPane()->identityText(), QStringLiteral("Not signed in"));
        QVERIFY(window.findChild<QGroupBox*>(QStringLiteral("signedInSection"))->title() !=
                QStringLiteral("Signed in"));
        QVERIFY(!signOut->isEnabled());
        QVERIFY(!window.accountPane()->showsWorkspaceSection());
        QCOMPARE(devService().requests("POST", "/auth/oauth2/revoke").size(), size_t(1));
    }

    // Opening the profile selects it (notifying only on a change) and brings the app forward.
    void openProfileSelectsProfile() {
        Session session;
        auto state = session.makeState();
        int activations = 0;
        TestScreens screens;
        SettingsView window(*state, screens.registry, [&activations] { ++activations; });
        AccountPane& pane = *window.accountPane();
        QSignalSpy section(state.get(), &AppState::selectedSectionChanged);
        pane.openProfile();
        QCOMPARE(state->selectedSection(), AppState::Section::Profile);
        QCOMPARE(section.count(), 1);
        QCOMPARE(activations, 1);
        pane.openProfile();
        QCOMPARE(section.count(), 1);
        QCOMPARE(activations, 2);
    }

    void fixedFrame() {
        Session session;
        auto state = session.makeState();
        TestScreens screens;
        SettingsView window(*state, screens.registry);
        QCOMPARE(window.accountPane()->size(), QSize(420, 220));
        QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("signOutButton"))->text(),
                 QStringLiteral("Sign out"));
        // Shown with its "&", which marks no mnemonic.
        QCOMPARE(shownButtonText(window.findChild<QPushButton*>(QStringLiteral("openProfileButton"))->text()),
                 QStringLiteral("Open Profile & Workspaces…"));
    }

    // The window opens with the keyboard on itself, not on its first button, which signs out;
    // also when it opens again after the keyboard was left there. Tab then reaches it.
    void opensWithTheKeyboardOffSignOut() {
        Session session;
        auto state = session.makeState();
        runTask(state->session()->signIn());
        QTRY_VERIFY(!state->profile()->isLoading());
        TestScreens screens;
        SettingsView window(*state, screens.registry);
        auto* signOut = window.findChild<QPushButton*>(QStringLiteral("signOutButton"));
        for (int opening = 0; opening < 2; ++opening) {
            window.showCentredOn(nullptr);
            QVERIFY(QTest::qWaitForWindowActive(&window));
            QTRY_VERIFY(QApplication::focusWidget() != nullptr);
            QCOMPARE(QApplication::focusWidget(), &window);
            QTest::keyClick(&window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), signOut);
            window.close();
            QTRY_VERIFY(!window.isVisible());
        }
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
    }

private:
    std::unique_ptr<TestBrowser> m_browser;
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
