/*
 * Drives the agent settings screens against the scripted dev service: the configuration form with
 * its model picker, the library of skills and subagents, the tools list, integrations and
 * marketplace. Each test first sets the service's state or scripts responses, then signs in,
 * builds a view over the state's QuelmSettingsStore and shows it. It waits with QTRY_ for the
 * store's asynchronous loads and finds widgets by object name. A response held behind a dev::Gate
 * lets a test look at the screen while its request is outstanding, then release it. init resets
 * the service and drops the state, so each test and each data row starts signed out.
 */
#include "agentsettings/integrations/IntegrationsView.h"
#include "agentsettings/marketplace/MarketplaceCatalogView.h"
#include "agentsettings/quelmsettings/AgentSettingsView.h"
#include "agentsettings/quelmsettings/LibraryDelegate.h"
#include "agentsettings/quelmsettings/LibraryModel.h"
#include "agentsettings/quelmsettings/LibraryView.h"
#include "agentsettings/quelmsettings/QuelmSettingsHomeView.h"
#include "agentsettings/quelmsettings/ToolsDelegate.h"
#include "agentsettings/quelmsettings/ToolsModel.h"
#include "agentsettings/quelmsettings/ToolsView.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "support/AppStateHarness.h"
#include "devservice/AgentState.h"
#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/SymbolLabel.h"
#include "ui/UnavailableView.h"
#include "support/ItemModelChecks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using namespace quelm;
using namespace quelm::test;

namespace {

// An HTTP 500 with a JSON error body. Tests that expect the request to keep failing pass the
// default -1. failedFirstLoadOffersTryAgain passes 1, so its retry gets the normal answer.
dev::ScriptedResponse failing(int times = -1) {
    dev::ScriptedResponse r;
    r.status = 500;
    r.body = R"({"error":"boom"})";
    r.times = times;
    return r;
}

// The text the screens show for a failing() answer: the status, then the body as sent.
const QString kBoomText = QStringLiteral(R"(Request failed (HTTP 500): {"error":"boom"})");

AsyncContentView::Shown shown(QWidget* view) {
    // Expects the view to hold an AsyncContentView; the first one findChild finds is the one read.
    return view->findChild<AsyncContentView*>()->shown();
}

// The child with the name while it shows: a form keeps its rows and hides those that do not apply.
template <typename T> T* shownChild(QWidget* root, const QString& name) {
    T* child = root->findChild<T*>(name);
    // isVisibleTo checks visibility up to root only, so a row hidden inside the form reads as
    // absent whether or not the window is on screen.
    return child && child->isVisibleTo(root) ? child : nullptr;
}

QString rowValue(QWidget* root, const QString& title) {
    // Finds a visible title label whose text matches exactly, then reads the value label beside it
    // under the same parent. The first match wins.
    for (auto* label : root->findChildren<QLabel*>(QStringLiteral("formRowTitle"))) {
        if (label->text() == title && label->isVisibleTo(root)) {
            if (auto* value = label->parentWidget()->findChild<QLabel*>(QStringLiteral("formRowValue"))) {
                return value->text();
            }
        }
    }
    // No such row gives an empty string, the same as a row with an empty value;
    // limitsInPlainDigits relies on this for its Tools check.
    return {};
}

// Edits the identity the service reports. Every test calls it before signIn, so the bootstrap sees
// the edited identity.
void setMe(const QJsonValue& isAdmin, const QString& role, bool withWorkspace) {
    devService().withState([&](dev::DevState& s) {
        // An undefined value removes is_admin altogether, so only the workspace role decides; a
        // true or false flag is stored as given.
        if (isAdmin.isUndefined()) {
            s.me.remove("is_admin");
        } else {
            s.me.insert("is_admin", isAdmin);
        }
        // QJsonArray::at and toObject return copies, so the first workspace is edited and written
        // back, and the array is stored again.
        QJsonArray workspaces = s.me.value("workspaces").toArray();
        QJsonObject first = workspaces.at(0).toObject();
        first.insert("role", role);
        workspaces.replace(0, first);
        s.me.insert("workspaces", workspaces);
        // Without workspace_id there is no current workspace, which the data row says makes the
        // model read-only even for an administrator.
        if (!withWorkspace) {
            s.me.remove("workspace_id");
        }
    });
}

// The requests that change the model: the settings (codex) or the workspace's model (claude).
size_t modelChanges() {
    // Summing both paths lets a test say that exactly zero or one model change was sent, whatever
    // provider the state has.
    return devService().requests("PUT", "/v1/settings").size() +
           devService().requests("PATCH", "/v1/admin/workspaces/acme").size();
}

void clickRowPart(QListView* list, int row, QRect (*part)(const QRect&)) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // part maps the row's visual rect to the delegate's switch or delete area, and the click lands
    // at its centre. visualRect is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, part(rect).center());
}

} // namespace

class TestAgentSettingsScreens : public QObject {
    Q_OBJECT
    Session m_session;
    // Null until signIn builds it; store() dereferences it, so every test signs in before touching
    // the store.
    std::unique_ptr<AppState> m_state;

    void signIn() {
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }
    QuelmSettingsStore* store() { return m_state->quelmSettings(); }

private slots:
    void initTestCase() {
        devService();
        checkShownItemModels();
    }
    void init() {
        resetService();
        // Drops the previous test's state, so no store from that test is left.
        m_state.reset();
    }

    // Each screen shows its title at its top, on screen rather than as the title of a window it
    // does not have.
    void screenTitles_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("agent configuration") << "quelmSettings"
                                             << "Quelm";
        QTest::newRow("integrations") << "integrations"
                                      << "Integrations";
        QTest::newRow("marketplace") << "marketplace"
                                     << "Marketplace";
    }
    void screenTitles() {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        signIn();
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        // Any screen string other than integrations or marketplace gets the home view on its agent
        // tab.
        QWidget* view =
            screen == QLatin1String("integrations") ? static_cast<QWidget*>(new IntegrationsView(store()))
            : screen == QLatin1String("marketplace")
                ? static_cast<QWidget*>(new MarketplaceCatalogView(m_state->marketplace()))
                : new QuelmSettingsHomeView(store(), *m_state->session(), QuelmSettingsHomeView::Tab::agent);
        layout->addWidget(view);
        host.resize(600, 500);
        host.show();
        auto* heading = view->findChild<QLabel*>(QStringLiteral("navigationTitle"));
        QVERIFY(heading);
        QCOMPARE(heading->text(), title);
        QVERIFY(heading->isVisible());
        // The title's top is at the top of the view, not under a margin or any other widget.
        QCOMPARE(heading->mapTo(view, QPoint(0, 0)).y(), 0);
    }

    // Who may change the model: administrators with a current workspace; an explicit flag of the
    // identity wins over the workspace role.
    void modelIsEditable_data() {
        QTest::addColumn<QJsonValue>("isAdmin");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withWorkspace");
        QTest::addColumn<bool>("editable");
        QTest::newRow("owner") << QJsonValue(QJsonValue::Undefined) << "owner" << true << true;
        QTest::newRow("workspace admin") << QJsonValue(QJsonValue::Undefined) << "admin" << true << true;
        QTest::newRow("member") << QJsonValue(QJsonValue::Undefined) << "member" << true << false;
        QTest::newRow("owner, flag false") << QJsonValue(false) << "owner" << true << false;
        // An identity flag of true without a current workspace still gives no picker: both
        // conditions are needed.
        QTest::newRow("administrator without a workspace") << QJsonValue(true) << "member" << false << false;
    }

    void modelIsEditable() {
        QFETCH(QJsonValue, isAdmin);
        QFETCH(QString, role);
        QFETCH(bool, withWorkspace);
        QFETCH(bool, editable);
        setMe(isAdmin, role, withWorkspace);
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.resize(600, 500);
        view.show();
        // Settings come first, so the form built afterwards has the model to show.
        QTRY_VERIFY(store()->settings());
        // Once the screen's loads have ended: until then the panel shown may still be replaced,
        // and the one it replaced lingers, hidden, until deleted.
        QTRY_VERIFY(!store()->isLoading() && shown(&view) == AsyncContentView::Shown::Content);
        QWidget* form = view.findChild<AsyncContentView*>()->contentWidget();
        QCOMPARE(view.isModelEditable(), editable);
        auto* picker = shownChild<QComboBox>(form, QStringLiteral("modelPicker"));
        // The picker shows exactly when the model is editable; the section footer carries the
        // explanation only when it is not.
        QCOMPARE(picker != nullptr, editable);
        auto* section = form->findChild<FormSection*>(QStringLiteral("baseModelSection"));
        QCOMPARE(section->footer().isEmpty(), editable);
        if (!editable) {
            QCOMPARE(section->footer(),
                     QStringLiteral("The model is workspace-managed; only an admin can change it."));
            // Read-only, the model appears as a plain row with the same label the view computes.
            QCOMPARE(rowValue(form, "Model"), view.currentModelLabel());
        }
    }

    void currentModelLabel_data() {
        QTest::addColumn<QJsonObject>("settings"); // empty: the settings request fails
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("loadErrorShown");
        QTest::newRow("workspace model") << QJsonObject{{"provider", "claude"}} << "Claude Opus 4.8" << false;
        QTest::newRow("codex default") << QJsonObject{{"provider", "codex"}} << "GPT-5.5" << false;
        // A stored model id that no picker option has is not shown as itself; the configuration's
        // raw model id is shown instead.
        QTest::newRow("codex model no option has")
            << QJsonObject{{"provider", "codex"}, {"codex_model", "gpt-9"}} << "claude-opus-4-8" << false;
        // A failed settings request alone shows nothing: the configuration's model stands in.
        QTest::newRow("settings failed") << QJsonObject() << "Claude Opus 4.8" << false;
    }

    void currentModelLabel() {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, label);
        QFETCH(bool, loadErrorShown);
        // A member with a workspace, so the model shows as a text row that rowValue can read.
        setMe(QJsonValue(QJsonValue::Undefined), "member", true);
        if (settings.isEmpty()) {
            // An empty settings object in the data means the settings request fails every time.
            devService().script("GET", "/v1/settings", failing());
        } else {
            devService().withState(
                [&](dev::DevState& s) { dev::agentState(s).insert("settings", settings); });
        }
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.resize(600, 500);
        view.show();
        // Waits for the configuration rather than the settings, since in the failing row the
        // settings never arrive.
        QTRY_VERIFY(!store()->isLoading() && store()->agentConfig());
        QCOMPARE(shown(&view), AsyncContentView::Shown::Content);
        QCOMPARE(view.currentModelLabel(), label);
        // QTRY because the row's text may update on a later turn than the store.
        QTRY_COMPARE(rowValue(&view, "Model"), label);
        auto* error = view.findChild<SymbolLabel*>(QStringLiteral("settingsLoadError"));
        // Every row expects no load-error label, so even the failed settings request shows none.
        QCOMPARE(error != nullptr, loadErrorShown);
        if (error) {
            QCOMPARE(error->text(), kBoomText);
        }
    }

    void limitsInPlainDigits() {
        devService().withState([](dev::DevState& s) {
            dev::agentState(s).insert("config", QJsonObject{{"model", "claude-sonnet-4-6"},
                                                            {"max_tokens", 128000},
                                                            {"max_tool_rounds", 1234}});
        });
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.show();
        QTRY_VERIFY(shownChild<FormSection>(&view, QStringLiteral("limitsSection")));
        // Limits show as bare digits, with no group separators: 128000 stays 128000.
        QCOMPARE(rowValue(&view, "Max tokens"), QStringLiteral("128000"));
        QCOMPARE(rowValue(&view, "Max tool rounds"), QStringLiteral("1234"));
        QCOMPARE(rowValue(&view, "Tools"), QString());
    }

    void failedFirstLoadOffersTryAgain() {
        // Only the first configuration request fails; the retry gets the service's normal answer
        // and the content appears.
        devService().script("GET", "/v1/agent/config", failing(1));
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.show();
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Error);
        auto* panel = view.findChild<UnavailableView*>();
        QCOMPARE(panel->description(), kBoomText);
        auto* retry = view.findChild<QPushButton*>(QStringLiteral("asyncRetry"));
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        retry->click();
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Content);
    }

    // The picker keeps the held model until the store has the new settings; then "Saved" shows
    // and stays when the tab is left and selected again.
    void choosingAModelWaitsForTheStore() {
        signIn();
        QuelmSettingsHomeView home(store(), *m_state->session(), QuelmSettingsHomeView::Tab::agent);
        home.resize(700, 600);
        home.show();
        QComboBox* picker = nullptr;
        QTRY_VERIFY((picker = home.findChild<QComboBox*>(QStringLiteral("modelPicker"))) &&
                    store()->settings());
        QCOMPARE(picker->currentText(), QStringLiteral("Claude Opus 4.8"));
        // The gate holds the settings PUT at the service until open(). Its body is what the store
        // receives, with the chosen option's id in it.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held;
        held.gate = gate;
        held.times = 1;
        held.body = R"({"model":"claude-opus-4-8","provider":"codex","codex_model":"gpt-5.4"})";
        devService().script("PUT", "/v1/settings", held);
        const int row = picker->findText(QStringLiteral("GPT-5.4"));
        QVERIFY(row > 0);
        picker->setCurrentIndex(row);
        // setCurrentIndex emits only currentIndexChanged. activated, the signal for a user's
        // choice, is emitted here by hand with the same row.
        emit picker->activated(row);
        // One arrival means the PUT reached the service and is being held.
        QTRY_COMPARE(gate->arrivals(), 1);
        picker = home.findChild<QComboBox*>(QStringLiteral("modelPicker"));
        // The picker is found again and still shows the old label while the request is held: the
        // choice is not taken before the store has it.
        QCOMPARE(picker->currentText(), QStringLiteral("Claude Opus 4.8"));
        QVERIFY(!shownChild<SymbolLabel>(&home, QStringLiteral("savedNotice")));
        gate->open();
        QTRY_VERIFY(shownChild<SymbolLabel>(&home, QStringLiteral("savedNotice")));
        picker = home.findChild<QComboBox*>(QStringLiteral("modelPicker"));
        QCOMPARE(picker->currentText(), QStringLiteral("GPT-5.4"));
        QCOMPARE(home.findChild<SymbolLabel*>(QStringLiteral("savedNotice"))->text(),
                 QStringLiteral("Saved"));

        // Leaving the tab destroys the agent view, and returning builds a new one. The notice
        // still shows, so its state lives in the store, not in the widget.
        home.setTab(QuelmSettingsHomeView::Tab::library);
        QTRY_VERIFY(!home.findChild<AgentSettingsView*>());
        home.setTab(QuelmSettingsHomeView::Tab::agent);
        QTRY_VERIFY(shownChild<SymbolLabel>(&home, QStringLiteral("savedNotice")));
    }

    // Over the closed picker a wheel notch, an arrow key or a typed letter changes nothing and
    // sends nothing (the arrow keys open the list): the model is the whole workspace's.
    void strayInputLeavesTheModel_data() {
        QTest::addColumn<int>("key"); // 0: a wheel notch
        QTest::addColumn<int>("wheel");
        QTest::addColumn<bool>("opens");
        QTest::newRow("wheel down") << 0 << -120 << false;
        QTest::newRow("wheel up") << 0 << 120 << false;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << true;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << true;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << true;
        QTest::newRow("End") << int(Qt::Key_End) << 0 << true;
        QTest::newRow("a letter") << int(Qt::Key_G) << 0 << false;
    }

    void strayInputLeavesTheModel() {
        QFETCH(int, key);
        QFETCH(int, wheel);
        QFETCH(bool, opens);
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.resize(600, 500);
        view.show();
        QComboBox* picker = nullptr;
        QTRY_VERIFY((picker = view.findChild<QComboBox*>(QStringLiteral("modelPicker"))) &&
                    store()->settings());
        const QString before = picker->currentText();
        // Counts user choices; any activated here would mean the input chose a model.
        QSignalSpy activated(picker, &QComboBox::activated);
        // Clears the log so modelChanges counts only requests this input causes.
        devService().clearLog();
        if (key == 0) {
            const QPointF at = QRectF(picker->rect()).center();
            // One notch is an angle delta of ±120 over the picker's centre. The final false says
            // the wheel is not inverted.
            QWheelEvent notch(at, picker->mapToGlobal(at), QPoint(), QPoint(0, wheel), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(picker, &notch);
        } else {
            QTest::keyClick(picker, Qt::Key(key));
        }
        // The navigation keys open the list without choosing; a wheel notch or a letter leaves it
        // closed.
        QCOMPARE(picker->view()->isVisible(), opens);
        // The list is closed before the checks, so closing it is part of what must send nothing.
        picker->hidePopup();
        // Waits until anything the input queued has been sent, so a zero count is not just too
        // early.
        waitForRequestsSent(devService());
        QCOMPARE(activated.count(), 0);
        QCOMPARE(picker->currentText(), before);
        QCOMPARE(modelChanges(), size_t(0));
    }

    // The keyboard's way to choose: open the list, move in it, confirm.
    void choiceFromTheOpenList() {
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.resize(600, 500);
        view.show();
        QComboBox* picker = nullptr;
        QTRY_VERIFY((picker = view.findChild<QComboBox*>(QStringLiteral("modelPicker"))) &&
                    store()->settings());
        const QString before = picker->currentText();
        QTest::keyClick(picker, Qt::Key_Space);
        QTRY_VERIFY(picker->view()->isVisible());
        QTest::keyClick(picker->view(), Qt::Key_Down);
        QTest::keyClick(picker->view(), Qt::Key_Return);
        // The store's notice marks the saved choice; exactly one change request must have gone out
        // for it.
        QTRY_VERIFY(store()->savedNotice());
        QCOMPARE(modelChanges(), size_t(1));
        picker = view.findChild<QComboBox*>(QStringLiteral("modelPicker"));
        QVERIFY(picker->currentText() != before);
    }

    // The form stays as built while the store's news come in: the picker that has the keyboard
    // keeps it, and is the same picker afterwards.
    void pickerKeepsTheFocusThroughStoreNews_data() {
        QTest::addColumn<QString>("news");
        QTest::addColumn<QString>("rowShown"); // empty: none
        QTest::newRow("fetched again") << "load" << "";
        QTest::newRow("model chosen") << "choose" << "savedNotice";
        QTest::newRow("choice refused") << "refuse" << "actionErrorRow";
    }
    void pickerKeepsTheFocusThroughStoreNews() {
        QFETCH(QString, news);
        QFETCH(QString, rowShown);
        signIn();
        AgentSettingsView view(store(), *m_state->session());
        view.resize(600, 500);
        view.show();
        // An active window is needed for setFocus to make the picker the application's focus
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QComboBox* picker = nullptr;
        QTRY_VERIFY((picker = shownChild<QComboBox>(&view, QStringLiteral("modelPicker"))) &&
                    store()->settings() && !store()->isLoading());
        picker->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), picker);
        // QPointer turns null if the picker is deleted, so the check below proves the same widget
        // survived.
        const QPointer<QComboBox> held(picker);
        if (news == QLatin1String("load")) {
            runTask(store()->load());
        } else {
            if (news == QLatin1String("refuse")) {
                // Refused: every settings PUT fails, and the form shows its action-error row.
                devService().script("PUT", "/v1/settings", failing());
            }
            const auto option = std::find_if(ModelOption::all().begin(), ModelOption::all().end(),
                                             [](const ModelOption& o) { return o.label == "GPT-5.4"; });
            QVERIFY(option != ModelOption::all().end());
            // The workspace id matches the one modelChanges counts for the workspace path.
            runTask(store()->selectModel(option->id, option->engine, QStringLiteral("acme")));
        }
        if (!rowShown.isEmpty()) {
            QTRY_VERIFY(shownChild<SymbolLabel>(&view, rowShown));
        }
        QVERIFY(held);
        QCOMPARE(shownChild<QComboBox>(&view, QStringLiteral("modelPicker")), picker);
        QCOMPARE(QApplication::focusWidget(), picker);
        // Only a successful choice changes the shown label; a reload or a refused choice keeps the
        // first one.
        QCOMPARE(picker->currentText(),
                 news == QLatin1String("choose") ? QStringLiteral("GPT-5.4") : QStringLiteral("Claude Opus 4.8"));
    }

    void libraryToggleIsHeldUntilTheListIsBack() {
        signIn();
        LibraryView view(store());
        view.resize(600, 700);
        view.show();
        QListView* list = nullptr;
        QTRY_VERIFY((list = view.list()));
        // The service's default library has 12 skills, the first one enabled.
        QCOMPARE(list->model()->rowCount(), 12);
        const QModelIndex first = list->model()->index(0, 0);
        QVERIFY(first.data(LibraryModel::EnabledRole).toBool());

        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held;
        held.gate = gate;
        held.times = 1;
        held.body = "{}";
        // Holds the first skill's PATCH with an empty body, so the list fetched afterwards comes
        // from the unchanged service.
        devService().script("PATCH", "/v1/settings/skills/sk_pdf", held);
        devService().clearLog();
        clickRowPart(list, 0, &LibraryDelegate::switchRect);
        QTRY_COMPARE(gate->arrivals(), 1);
        // While the request is held the row is busy and still shows enabled: the switch does not
        // flip ahead of the service.
        QVERIFY(list->model()->index(0, 0).data(LibraryModel::BusyRole).toBool());
        QVERIFY(list->model()->index(0, 0).data(LibraryModel::EnabledRole).toBool());
        // A second click while the first runs sends nothing.
        clickRowPart(list, 0, &LibraryDelegate::switchRect);
        // A delete click on the busy row is ignored as well; the counts below show neither click
        // was sent.
        clickRowPart(list, 0, &LibraryDelegate::deleteRect);
        waitForRequestsSent(devService());
        QCOMPARE(devService().requests("PATCH", "/v1/settings/skills/sk_pdf").size(), 1u);
        QCOMPARE(devService().requests("DELETE", "/v1/settings/skills/sk_pdf").size(), 0u);
        // The scripted answer changed nothing at the service, so the list comes back unchanged.
        gate->open();
        QTRY_VERIFY(!list->model()->index(0, 0).data(LibraryModel::BusyRole).toBool());
        QVERIFY(list->model()->index(0, 0).data(LibraryModel::EnabledRole).toBool());

        // Unscripted, the service turns it off.
        clickRowPart(list, 0, &LibraryDelegate::switchRect);
        // Without a script the PATCH reaches the service, which turns the skill off.
        QTRY_VERIFY(!list->model()->index(0, 0).data(LibraryModel::EnabledRole).toBool());
    }

    // From the keyboard Space flips the current row's switch; no key of a row deletes it (its
    // delete button does, which Tab reaches from the row). A row whose request runs takes no
    // second one. The row stays current through the list fetched after a switch, so Down goes on
    // from it, and after a delete the keyboard is back on the rows.
    void libraryRowsFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("flips");
        QTest::newRow("Space") << int(Qt::Key_Space) << true;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false;
    }

    void libraryRowsFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(bool, flips);
        signIn();
        LibraryView view(store());
        view.resize(600, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QListView* list = nullptr;
        QTRY_VERIFY((list = view.list()));
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        const auto idAt = [&](int row) { return list->model()->index(row, 0).data(LibraryModel::IdRole).toString(); };
        const QString first = idAt(0);
        const QString second = idAt(1);
        const QString third = idAt(2);
        // Kept so the flip can be checked against the state the row started in.
        const bool secondEnabled = list->model()->index(1, 0).data(LibraryModel::EnabledRole).toBool();
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held;
        held.gate = gate;
        held.times = 1;
        held.body = "{}";
        // Holds the first row's PATCH for the rest of the test, so row 0 stays busy.
        devService().script("PATCH", ("/v1/settings/skills/" + first).toStdString(), held);
        clickRowPart(list, 0, &LibraryDelegate::switchRect);
        QTRY_COMPARE(gate->arrivals(), 1);
        // The held PATCH is cleared from the log, so the later count of zero for the first row
        // means the key sent nothing.
        devService().clearLog();

        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        // On busy row 0 the key must send nothing, not even Space.
        QTest::keyClick(list, Qt::Key(key));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        // Row 1 is idle, so Space sends its PATCH; Delete and Backspace still send nothing.
        QTest::keyClick(list, Qt::Key(key));
        const auto sent = [&](const char* method, const QString& id) {
            return devService().requests(method, ("/v1/settings/skills/" + id).toStdString()).size();
        };
        if (flips) {
            QTRY_COMPARE(sent("PATCH", second), 1u);
            QTRY_COMPARE(list->model()->index(1, 0).data(LibraryModel::EnabledRole).toBool(), !secondEnabled);
            QTRY_VERIFY(!store()->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, second));
        }
        QCOMPARE(QApplication::focusWidget(), list);
        // After the list is fetched again, focus stays in the list and row 1 stays current.
        QCOMPARE(list->currentIndex().row(), 1);

        // Down and the row's delete button: the third skill goes, and only it.
        QTest::keyClick(list, Qt::Key_Down);
        // The button lies over the current row once the list has laid the row out.
        QTRY_VERIFY(list->findChild<QAbstractButton*>(QStringLiteral("libraryDeleteButton")) &&
                    list->findChild<QAbstractButton*>(QStringLiteral("libraryDeleteButton"))->isVisible());
        // Tab moves the focus from the list to the delete button laid over the current row 2.
        QTest::keyClick(list, Qt::Key_Tab);
        auto* erase = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(erase);
        QCOMPARE(erase->objectName(), QStringLiteral("libraryDeleteButton"));
        // The button sits in the delegate's delete area of row 2, the same place a mouse click
        // would hit.
        QCOMPARE(erase->geometry(), LibraryDelegate::deleteRect(list->visualRect(list->model()->index(2, 0))));
        QTest::keyClick(erase, Qt::Key_Space);
        QTRY_COMPARE(sent("DELETE", third), 1u);
        QTRY_VERIFY(!store()->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, third));
        // Another skill now sits in row 2, so the list has been fetched again without the deleted
        // one.
        QTRY_VERIFY(idAt(2) != third);
        for (const QString& id : {first, second}) {
            QCOMPARE(sent("DELETE", id), 0u);
        }
        QCOMPARE(sent("PATCH", first), 0u);
        QCOMPARE(QApplication::focusWidget(), list);
        // After the delete the keyboard is back on the list, and the row now in the deleted one's
        // place is current.
        QCOMPARE(list->currentIndex().row(), 2);
        // Releases the held PATCH and waits for it, so the test does not end with a request still
        // outstanding.
        gate->open();
        QTRY_VERIFY(!store()->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, first));
    }

    void deleteSubagentFromItsSubtab() {
        signIn();
        LibraryView view(store());
        view.resize(600, 700);
        view.show();
        QTRY_VERIFY(view.list() && store()->subagents());
        // Index 1 of the sub-tab bar is the subagents sub-tab, as the next check confirms.
        view.findChild<QTabBar*>(QStringLiteral("librarySubtabs"))->setCurrentIndex(1);
        QCOMPARE(view.subtab(), LibraryView::Subtab::subagents);
        QListView* list = view.list();
        QVERIFY(list);
        QCOMPARE(list->model()->index(0, 0).data(LibraryModel::IdRole).toString(),
                 QStringLiteral("sa_research"));
        // Unscripted, the delete reaches the service; 12 subagents become 11, and the next one
        // moves up to row 0.
        clickRowPart(list, 0, &LibraryDelegate::deleteRect);
        QTRY_COMPARE(list->model()->rowCount(), 11);
        QCOMPARE(list->model()->index(0, 0).data(LibraryModel::IdRole).toString(),
                 QStringLiteral("sa_reviewer"));
        QCOMPARE(devService().requests("DELETE", "/v1/settings/subagents/sa_research").size(), 1u);
    }

    void libraryStates_data() {
        QTest::addColumn<bool>("skillsFail");
        QTest::addColumn<bool>("subagentsFail");
        QTest::addColumn<bool>("emptySkills");
        QTest::addColumn<int>("skillsShown");
        QTest::addColumn<int>("subagentsShown");
        using S = AsyncContentView::Shown;
        QTest::newRow("both fail") << true << true << false << int(S::Error) << int(S::Error);
        // A failed subagents load on its own shows the sub-tab as empty, not as an error.
        QTest::newRow("subagents fail") << false << true << false << int(S::Content) << int(S::Empty);
        QTest::newRow("no skills") << false << false << true << int(S::Empty) << int(S::Content);
    }

    void libraryStates() {
        QFETCH(bool, skillsFail);
        QFETCH(bool, subagentsFail);
        QFETCH(bool, emptySkills);
        QFETCH(int, skillsShown);
        QFETCH(int, subagentsShown);
        if (skillsFail) {
            devService().script("GET", "/v1/settings/skills", failing());
        }
        if (subagentsFail) {
            devService().script("GET", "/v1/settings/subagents", failing());
        }
        if (emptySkills) {
            devService().withState(
                [](dev::DevState& s) { dev::agentState(s).insert("skills", QJsonArray{}); });
        }
        signIn();
        LibraryView view(store());
        view.show();
        // Waits until loading has ended and either an error or the subagents are in, whichever the
        // row's failures allow.
        QTRY_VERIFY(!store()->isLoading() && (store()->loadError() || store()->subagents()));
        QCOMPARE(int(shown(&view)), skillsShown);
        // The empty skills state has its own title, and its button reads Refresh rather than Try
        // again.
        if (skillsShown == int(AsyncContentView::Shown::Empty)) {
            QCOMPARE(view.findChild<UnavailableView*>()->title(), QStringLiteral("Nothing installed"));
            QCOMPARE(view.findChild<QPushButton*>(QStringLiteral("asyncRetry"))->text(),
                     QStringLiteral("Refresh"));
        }
        view.setSubtab(LibraryView::Subtab::subagents);
        QCOMPARE(int(shown(&view)), subagentsShown);
    }

    void toolsList() {
        signIn();
        ToolsView view(store());
        view.resize(600, 700);
        view.show();
        QTRY_VERIFY(view.list());
        QAbstractItemModel* model = view.list()->model();
        QStringList headers;
        QStringList unavailable;
        // Sorts the rows into group headers and tools marked unavailable; tools that are available
        // are counted in neither list.
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            if (index.data(ToolsModel::IsHeaderRole).toBool()) {
                headers << index.data().toString();
            } else if (!index.data(ToolsModel::AvailableRole).toBool()) {
                unavailable << index.data().toString();
            }
        }
        // Group headers in the service's order; integration groups show their connection state
        // after the name.
        QCOMPARE(headers, QStringList({"Web", "Files", QStringLiteral("Google · Connected"),
                                       QStringLiteral("Slack · Not connected"),
                                       QStringLiteral("GitHub · Connected"), "Maps"}));
        // The unavailable tools are exactly the two in the group shown as not connected.
        QCOMPARE(unavailable, QStringList({"slack_search", "slack_post"}));
        // A long description wraps: its row is taller at a narrow width.
        const QModelIndex python = model->index(5, 0);
        QCOMPARE(python.data().toString(), QStringLiteral("python"));
        // Measured once the list has laid its rows out at this width: the window's layout gives
        // the list its width on a later turn (a slow run measured the list's first, narrow size,
        // where the row was already at its tallest), and the rows' layout runs on a timer.
        QTRY_VERIFY(view.list()->viewport()->width() > 400);
        // Lays the rows out now instead of waiting for the list's timer, so wide is measured at
        // the full width.
        view.list()->doItemsLayout();
        const int wide = view.list()->visualRect(python).height();
        view.resize(260, 700);
        // At 260 pixels the description wraps onto more lines, so the same row grows taller.
        QTRY_VERIFY(view.list()->visualRect(python).height() > wide);
    }

    void noToolsShowsTheEmptyState() {
        devService().withState([](dev::DevState& s) {
            // An empty groups array gives no rows at all, so the view shows its empty state.
            dev::agentState(s).insert("tools", QJsonObject{{"groups", QJsonArray{}}});
        });
        signIn();
        ToolsView view(store());
        view.show();
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Empty);
        QCOMPARE(view.findChild<UnavailableView*>()->title(), QStringLiteral("No tools available"));
    }
};

QTEST_MAIN(TestAgentSettingsScreens)
#include "tst_agentsettingsscreens.moc"
