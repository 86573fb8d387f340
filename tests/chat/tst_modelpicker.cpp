/*
 * Tests the model picker against the scripted dev service. In each test, `init` resets the
 * service, the test scripts the service's state or responses, and `signIn` then builds a fresh
 * `AppState` over it. A picker is then built on that state's session and settings store. The
 * checks cover the label text and the 13-item menu with its one checked entry, and the fact that
 * only an owner gets the menu form. They also cover the focus ring, the keys that open the menu,
 * and the picker following store fetches and workspace switches.
 */
#include "chat/ModelPicker.h"

#include "appstate/SessionWorkflows.h"

#include "stores/agentsettings/QuelmSettingsStore.h"
#include "support/AccentPixels.h"
#include "support/AppStateHarness.h"
#include "devservice/AgentState.h"
#include "support/UntrustedText.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

namespace {

// Returns the text of the first checked action, or an empty string when none is checked;
// `unknownModelReadsAuto` relies on that empty result to prove nothing is ticked.
QString checkedItem(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            return action->text();
        }
    }
    return {};
}

// Removes `is_admin` so that only the role decides, then sets the role on the first workspace
// only. The arrays and objects are edited as copies and written back in order, workspace into
// array and array into `me`; without the write-back the change is lost.
void setRole(const QString& role) {
    devService().withState([&](dev::DevState& s) {
        s.me.remove("is_admin");
        QJsonArray workspaces = s.me.value("workspaces").toArray();
        QJsonObject first = workspaces.at(0).toObject();
        first.insert("role", role);
        workspaces.replace(0, first);
        s.me.insert("workspaces", workspaces);
    });
}


} // namespace

class TestModelPicker : public QObject {
    Q_OBJECT
    Session m_session;
    // Null between tests: `init` resets it, and `signIn` makes a new one, so no test sees a
    // previous test's stores.
    std::unique_ptr<AppState> m_state;

    // Every test that scripts the dev service does so before calling this, so the bootstrap and
    // the first settings fetch see the scripted state.
    void signIn() {
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }

private slots:
    void initTestCase() { devService(); }
    void init() {
        resetService();
        m_state.reset();
    }

    void displayText_data() {
        QTest::addColumn<QJsonObject>("settings"); // empty: the request fails
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("checked");
        QTest::newRow("claude model") << QJsonObject{{"provider", "claude"}} << "Opus 4.8"
                                      << "Claude Opus 4.8";
        QTest::newRow("codex default") << QJsonObject{{"provider", "codex"}} << "GPT-5.5"
                                       << "GPT-5.5";
        QTest::newRow("codex fugu") << QJsonObject{{"provider", "codex"}, {"codex_model", "fugu"}}
                                    << "Sakana Fugu"
                                    << "Sakana Fugu";
        // The default stands in, and the failure is not the picker's to show.
        QTest::newRow("failed load") << QJsonObject() << "Sonnet 4.6"
                                     << "Claude Sonnet 4.6";
    }

    void displayText() {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, text);
        QFETCH(QString, checked);
        // The empty row scripts a 500 on `GET /v1/settings`, so the store ends with a load error.
        // The other rows put their settings object into the agent state the service serves.
        if (settings.isEmpty()) {
            dev::ScriptedResponse refused;
            refused.status = 500;
            refused.body = "down";
            devService().script("GET", "/v1/settings", refused);
        } else {
            devService().withState(
                [&](dev::DevState& s) { dev::agentState(s).insert("settings", settings); });
        }
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        // Before anything arrived the default model stands in.
        QCOMPARE(picker.displayText(), QStringLiteral("Sonnet 4.6"));
        picker.show();
        // Waits for the load to finish either way, because the failed-load row never gets
        // settings, only `loadError()`.
        QTRY_VERIFY(!m_state->quelmSettings()->isLoading() &&
                    (m_state->quelmSettings()->settings() || m_state->quelmSettings()->loadError()));
        QCOMPARE(picker.displayText(), text);
        QCOMPARE(picker.findChild<QLabel*>(QStringLiteral("modelPickerText"))->text(), text);
        QMenu* menu = picker.buildMenu();
        // The menu always has 13 items, even when the load failed and the default stands in.
        QCOMPARE(menu->actions().size(), 13);
        QCOMPARE(checkedItem(menu), checked);
        QCOMPARE(picker.toolTip(), QStringLiteral("Model"));
        // Only the checked item may be checkable: any other would draw an empty check box.
        for (QAction* action : menu->actions()) {
            QCOMPARE(action->isCheckable(), action->isChecked());
        }
    }

    void unknownModelReadsAuto() {
        devService().withState([](dev::DevState& s) {
            // The workspace model `claude-next` matches none of the menu's items, so the text
            // falls back to "Auto" and no item is checked.
            dev::agentState(s).insert("workspace_models", QJsonObject{{"acme", "claude-next"}});
        });
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        picker.show();
        QTRY_VERIFY(m_state->quelmSettings()->settings());
        QCOMPARE(picker.displayText(), QStringLiteral("Auto"));
        QCOMPARE(checkedItem(picker.buildMenu()), QString());
    }

    void menuOnlyForAdministrators_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("menu");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("member") << "member" << false;
    }

    void menuOnlyForAdministrators() {
        QFETCH(QString, role);
        QFETCH(bool, menu);
        setRole(role);
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        picker.show();
        // Only the owner row expects the menu form; a member gets a plain label whose accessible
        // name is just "Model".
        QCOMPARE(picker.isMenu(), menu);
        QCOMPARE(picker.accessibleName(), menu ? QStringLiteral("Choose model") : QStringLiteral("Model"));
        // The chevron belongs to the menu form only.
        int visibleLabels = 0;
        for (auto* label : picker.findChildren<QLabel*>()) {
            visibleLabels += label->isVisible() ? 1 : 0;
        }
        // The menu form shows two labels, the text and the chevron; the plain form shows the text
        // only.
        QCOMPARE(visibleLabels, menu ? 2 : 1);
    }

    // The text follows the settings the store fetches, never the click; settings held are not
    // fetched again when the picker is shown again.
    void choosingAnItemGoesThroughTheStore() {
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        picker.show();
        QTRY_VERIFY(m_state->quelmSettings()->settings());
        QCOMPARE(picker.displayText(), QStringLiteral("Opus 4.8"));
        devService().clearLog();
        QMenu* menu = picker.buildMenu();
        // Index 5 is taken by position; the text check right after fails loudly if the menu order
        // changes.
        QAction* haiku = menu->actions().at(5);
        QCOMPARE(haiku->text(), QStringLiteral("Claude Haiku 4.5"));
        haiku->trigger();
        // Straight after the trigger the text is unchanged. It turns to Haiku only once the
        // store's one `PATCH` has gone through and the settings come back.
        QCOMPARE(picker.displayText(), QStringLiteral("Opus 4.8"));
        QTRY_COMPARE(picker.displayText(), QStringLiteral("Haiku 4.5"));
        QCOMPARE(devService().requests("PATCH", "/v1/admin/workspaces/acme").size(), 1u);

        picker.hide();
        devService().clearLog();
        picker.show();
        // Lets any queued request go out first, so the zero count of `GET`s shows that none was
        // made, not that none had been sent yet.
        waitForRequestsSent(devService());
        QCOMPARE(devService().requests("GET", "/v1/settings").size(), 0u);
    }

    // Reached with Tab, the menu form shows a ring: without one, nothing on screen says where the
    // keyboard went.
    void showsWhereTheKeyboardIs() {
        signIn();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        auto* picker = new ModelPicker(*m_state->session(), m_state->quelmSettings(), QFont(), &window);
        layout->addWidget(picker);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(m_state->quelmSettings()->settings());
        QVERIFY(picker->isMenu());
        before->setFocus();
        const int without = accentPixels(picker);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), picker);
        const int with = accentPixels(picker);
        // The threshold is two thirds of the perimeter, with integer division. For a 200 by 30
        // picker that is 2 * 230 / 3 = 153 more accent pixels when focused than unfocused.
        QVERIFY2(with >= without + 2 * (picker->width() + picker->height()) / 3,
                 qPrintable(QStringLiteral("%1 accent pixels unfocused, %2 focused").arg(without).arg(with)));
    }

    // Space, Return and the keypad's Enter open the menu alike.
    void keysOpenTheMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad's Enter arrives as `Key_Enter` carrying `KeypadModifier`, so the row sends
        // both.
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void keysOpenTheMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        picker.show();
        // The key click needs an active window holding focus. `isMenu` is waited for because the
        // menu form only appears once the signed-in state has arrived.
        QApplication::setActiveWindow(&picker);
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        QTRY_VERIFY(picker.isMenu());
        picker.setFocus();
        QTest::keyClick(&picker, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        auto* menu = picker.findChild<QMenu*>(QStringLiteral("modelPickerMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // Closes the open popup before the picker on the stack goes away at the end of the row.
        menu->close();
    }

    // A switch of workspace starts the stores afresh; the picker on screen shows the new
    // workspace's model, not a default.
    void followsAWorkspaceSwitch() {
        signIn();
        ModelPicker picker(*m_state->session(), m_state->quelmSettings(), QFont());
        picker.show();
        QTRY_VERIFY(m_state->quelmSettings()->settings());
        QCOMPARE(picker.displayText(), QStringLiteral("Opus 4.8"));
        QSignalSpy switched(m_state->workflows(), &SessionActions::workspaceSwitchFinished);
        m_state->workflows()->startSwitchWorkspace(QStringLiteral("ws_2"));
        QVERIFY(switched.wait());
        // The second argument of the signal is an optional error; `nullopt` means the switch
        // succeeded.
        QCOMPARE(switched.first().at(1).value<std::optional<QString>>(), std::nullopt);
        // The switch restarts the stores, so settings are waited for again before the text is
        // read.
        QTRY_VERIFY(m_state->quelmSettings()->settings());
        QCOMPARE(picker.displayText(), QStringLiteral("Sonnet 4.6"));
    }
};

QTEST_MAIN(TestModelPicker)
#include "tst_modelpicker.moc"
