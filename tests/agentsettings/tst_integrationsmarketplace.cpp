/*
 * Tests the integrations screen and the marketplace catalogue screen against the dev service, each
 * through a signed-in AppState. Every test starts from a reset service, signs in for a fresh
 * state, builds a view on one of that state's stores and shows it. It then waits with QTRY on
 * store or view state before checking widgets found by object name and the requests the dev
 * service logged. Per test, service answers are bent by scripting responses or by editing the
 * service's state before sign-in. The helpers below read the async view's shown state, find a
 * provider's form section, and reach a list row's painted button by mouse or by Tab.
 */
#include "agentsettings/integrations/IntegrationsView.h"
#include "agentsettings/marketplace/MarketplaceCatalogView.h"
#include "agentsettings/marketplace/MarketplaceItemDelegate.h"
#include "agentsettings/marketplace/MarketplaceModel.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "support/AppStateHarness.h"
#include "devservice/AgentState.h"
#include "devservice/LongLists.h"
#include "ui/AsyncContentView.h"
#include "ui/FormSection.h"
#include "ui/PlainText.h"
#include "ui/StatusBadge.h"
#include "ui/SymbolLabel.h"
#include "ui/UnavailableView.h"
#include "support/ItemModelChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace quelm;
using namespace quelm::test;

namespace {

// The view must hold an AsyncContentView below it; the first one findChild returns decides the
// state reported.
AsyncContentView::Shown shown(QWidget* view) {
    return view->findChild<AsyncContentView*>()->shown();
}

// The child with the name while it shows: the form keeps its rows and hides those that do not apply.
template <typename T> T* shownChild(QWidget* root, const QString& name = QString()) {
    T* child = root->findChild<T*>(name);
    // isVisibleTo(root) judges visibility relative to root, so a child counts as shown even before
    // root itself is on screen.
    return child && child->isVisibleTo(root) ? child : nullptr;
}

FormSection* section(QWidget* view, IntegrationProvider provider) {
    // Sections are named "integration-" plus the provider's raw value; this returns null until the
    // form has built that section, which the QTRY conditions below rely on.
    return view->findChild<FormSection*>(QStringLiteral("integration-") + rawValue(provider));
}

void clickButton(QListView* list, int row) {
    // The row's button is painted by the delegate, not a widget of its own, so its place is
    // computed from the row's visual rect and the installed flag, which the rect depends on.
    const QModelIndex index = list->model()->index(row, 0);
    const QRect rect = MarketplaceItemDelegate::buttonRect(
        list->visualRect(index), index.data(MarketplaceModel::InstalledRole).toBool());
    // The click lands at the button's centre in viewport coordinates; the row must already be laid
    // out, or its visual rect is empty.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Tab from the list to the button of its current row; `button` is left null when it fails.
void tabToRowButton(QListView* list, QAbstractButton*& button) {
    // A failing QVERIFY or QCOMPARE returns from this helper only, so callers check
    // QTest::currentTestFailed() before using `button`.
    button = nullptr;
    // The button lies over the current row once the list has laid the row out.
    QTRY_VERIFY(list->findChild<QAbstractButton*>(QStringLiteral("marketplaceButton")) &&
                list->findChild<QAbstractButton*>(QStringLiteral("marketplaceButton"))->isVisible());
    // Tab from the list must land on the row's button; the focus widget is read after the key to
    // see where it went.
    QTest::keyClick(list, Qt::Key_Tab);
    button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    QVERIFY(button);
    QCOMPARE(button->objectName(), QStringLiteral("marketplaceButton"));
}

} // namespace

// One Session lives through all tests; the AppState built from it is replaced by each test that
// signs in.
class TestIntegrationsMarketplace : public QObject {
    Q_OBJECT
    Session m_session;
    // Null between tests; init drops it so no store outlives the test that used it.
    std::unique_ptr<AppState> m_state;

    void signIn() {
        // A fresh state per sign-in, bootstrapped as signed in, so stores start without what an
        // earlier test loaded.
        m_state = m_session.makeState();
        bootstrapSignedIn(m_session, *m_state);
    }

private slots:
    // Runs once, before the first test.
    void initTestCase() {
        devService();
        checkShownItemModels();
    }
    void init() {
        // Runs before every test and every data row: the service is reset and the previous
        // AppState destroyed.
        resetService();
        m_state.reset();
    }

    void accountText_data() {
        // The provider is stored as an int and cast back to IntegrationProvider in the test.
        QTest::addColumn<int>("provider");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("account"); // empty: none
        // Google shows only its email even though a username and an account name are sent too.
        QTest::newRow("google shows its email only")
            << int(IntegrationProvider::Google)
            << QByteArray(R"({"connected":true,"quelm_email":"a@b.c","username":"u","account_name":"n"})")
            << "a@b.c";
        QTest::newRow("github login") << int(IntegrationProvider::Github)
                                      << QByteArray(R"({"connected":true,"account_login":"ada"})") << "ada";
        // X takes no account_login, so the expected account text is empty.
        QTest::newRow("x without username")
            << int(IntegrationProvider::X) << QByteArray(R"({"connected":true,"account_login":"ada"})") << "";
        // Lark shows its app id even when not connected.
        QTest::newRow("lark app id") << int(IntegrationProvider::Lark)
                                     << QByteArray(R"({"connected":false,"app_id":"cli"})") << "cli";
    }

    void accountText() {
        QFETCH(int, provider);
        QFETCH(QByteArray, status);
        QFETCH(QString, account);
        const auto decoded = sharedJSONDecoder().decode<IntegrationStatus>(status);
        // value_or(QString()) turns "no account text" into the empty string the column uses for
        // none.
        QCOMPARE(IntegrationsView::accountText(IntegrationProvider(provider), decoded).value_or(QString()),
                 account);
        // Without any status, no provider has account text.
        QCOMPARE(IntegrationsView::accountText(IntegrationProvider(provider), std::nullopt), std::nullopt);
    }

    void integrationsListEveryProvider() {
        signIn();
        IntegrationsView view(m_state->quelmSettings());
        view.resize(600, 900);
        view.show();
        // Statuses must have arrived in the store before the view's content is checked.
        QTRY_VERIFY(!m_state->quelmSettings()->integrations().isEmpty());
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Content);
        // Ten sections are counted by the "integration-" prefix of their object names.
        QCOMPARE(view.findChildren<FormSection*>(QRegularExpression(QStringLiteral("^integration-"))).size(), 10);
        // GitHub: connected, its account and a button.
        FormSection* github = section(&view, IntegrationProvider::Github);
        QVERIFY(github->findChild<StatusBadge*>()->connected());
        QCOMPARE(github->findChild<QLabel*>(QStringLiteral("accountValue"))->text(),
                 QStringLiteral("ada-lovelace"));
        QVERIFY(shownChild<QPushButton>(github, QStringLiteral("disconnectButton")));
        QVERIFY(!shownChild<QLabel>(github, QStringLiteral("connectHint")));
        // Lark: an app id but not connected, so no account and no button.
        FormSection* lark = section(&view, IntegrationProvider::Lark);
        QVERIFY(!lark->findChild<StatusBadge*>()->connected());
        QVERIFY(!shownChild<QLabel>(lark, QStringLiteral("accountValue")));
        QVERIFY(!shownChild<QPushButton>(lark, QStringLiteral("disconnectButton")));
        QCOMPARE(shownChild<QLabel>(lark, QStringLiteral("connectHint"))->text(),
                 QStringLiteral("Connect from the web app."));
        // Linear has no status at the service: not connected.
        QCOMPARE(section(&view, IntegrationProvider::Linear)->findChild<StatusBadge*>()->text(),
                 QStringLiteral("Not connected"));

        // The `github` pointer taken before the click is reused after it, which holds only while
        // the form keeps the same section widgets.
        github->findChild<QPushButton*>(QStringLiteral("disconnectButton"))->click();
        QTRY_VERIFY(!m_state->quelmSettings()->integrations().value(IntegrationProvider::Github).connected);
        QTRY_VERIFY(!section(&view, IntegrationProvider::Github)->findChild<StatusBadge*>()->connected());
        QVERIFY(!shownChild<QPushButton>(github, QStringLiteral("disconnectButton")));
        QVERIFY(!shownChild<QLabel>(github, QStringLiteral("accountValue")));
        QVERIFY(shownChild<QLabel>(github, QStringLiteral("connectHint")));
        // Exactly one DELETE reached the service for the one click.
        QCOMPARE(devService().requests("DELETE", "/v1/integrations/github/status").size(), 1u);
    }

    // Account names as the service may send them: a megabyte long, over several lines, or with
    // bidi overrides. Each shows on one line, cut well before its end, reordering nothing; the
    // store keeps the name whole.
    void oddAccountNamesOnOneLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        // Starts with "ada " and adds "lovelace " until the name is at least 1024 * 1024
        // characters, so the shown text begins "ada lovelace lovelace".
        QString huge = QStringLiteral("ada ");
        while (huge.size() < 1024 * 1024) {
            huge += QStringLiteral("lovelace ");
        }
        QTest::newRow("1 MB") << huge << QStringLiteral("ada lovelace lovelace");
        // Each of CR and LF becomes one space: "ada\r\n" gives "ada" and two spaces, "\nbyron"
        // gives " byron".
        QTest::newRow("line breaks") << QStringLiteral("ada\r\nlovelace\nbyron")
                                     << QStringLiteral("ada  lovelace byron");
        // Each bidi control (U+202E, U+202C, U+2067) is expected to be replaced by a zero-width
        // space U+200B, keeping the letters in stored order.
        QTest::newRow("right-to-left override") << QStringLiteral("\u202Eecalevol\u202C ada \u2067x")
                                                << QStringLiteral("\u200Becalevol\u200B ada \u200Bx");
    }
    void oddAccountNamesOnOneLine() {
        QFETCH(QString, name);
        QFETCH(QString, start);
        devService().withState([&](dev::DevState& s) {
            // value().toObject() hands back copies, so the edited objects are inserted back at
            // each level below.
            QJsonObject integrations = dev::agentState(s).value("integrations").toObject();
            QJsonObject github = integrations.value("github").toObject();
            github.insert("account_login", name);
            integrations.insert("github", github);
            dev::agentState(s).insert("integrations", integrations);
        });
        // Sign-in comes after the edit so the first status fetch already carries the odd name.
        signIn();
        IntegrationsView view(m_state->quelmSettings());
        view.resize(600, 900);
        view.show();
        QTRY_VERIFY(!m_state->quelmSettings()->integrations().isEmpty());
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Content);
        // The store keeps the name exactly as sent; only the label's text is cut and cleaned.
        QCOMPARE(m_state->quelmSettings()
                     ->integrations()
                     .value(IntegrationProvider::Github)
                     .accountLogin.value_or(QString()),
                 name);
        const QString text = section(&view, IntegrationProvider::Github)
                                 ->findChild<QLabel*>(QStringLiteral("accountValue"))
                                 ->text();
        // On failure only the first 80 characters are printed, not the megabyte.
        QVERIFY2(text.startsWith(start), qPrintable(text.left(80)));
        QVERIFY(text.size() <= PlainText::kMaxName);
        // Every character is checked, not only the start, for line breaks and the RLO, PDF and RLI
        // controls.
        for (const QChar c : text) {
            QVERIFY(c != QLatin1Char('\n') && c != QLatin1Char('\r'));
            QVERIFY(c.direction() != QChar::DirRLO && c.direction() != QChar::DirPDF &&
                    c.direction() != QChar::DirRLI);
        }
    }

    void failedDisconnectShowsTheErrorFirst() {
        signIn();
        dev::ScriptedResponse refused;
        refused.status = 502;
        refused.body = "bad gateway";
        // Only the Google DELETE is refused, with 502 and a plain-text body.
        devService().script("DELETE", "/v1/integrations/google/status", refused);
        IntegrationsView view(m_state->quelmSettings());
        view.resize(600, 900);
        view.show();
        // Waits until the Google section exists and holds a push button.
        QTRY_VERIFY(section(&view, IntegrationProvider::Google) &&
                    section(&view, IntegrationProvider::Google)->findChild<QPushButton*>());
        // findChild without a name takes the section's first push button.
        section(&view, IntegrationProvider::Google)->findChild<QPushButton*>()->click();
        // Right after the click the error row is not shown yet: the request is still in flight.
        QVERIFY(!shownChild<SymbolLabel>(&view, QStringLiteral("actionErrorRow")));
        QTRY_VERIFY(shownChild<SymbolLabel>(&view, QStringLiteral("actionErrorRow")));
        auto* row = view.findChild<SymbolLabel*>(QStringLiteral("actionErrorRow"));
        // The message joins the HTTP status and the response body verbatim.
        QCOMPARE(row->text(), QStringLiteral("Request failed (HTTP 502): bad gateway"));
        // The first section of the form.
        auto* column = section(&view, IntegrationProvider::Google)->parentWidget()->layout();
        // The error row's grandparent is item 0 of the layout that holds the sections, so the
        // error sits above the first section.
        QCOMPARE(column->itemAt(0)->widget(), row->parentWidget()->parentWidget());
        // A refused disconnect leaves the provider shown as connected.
        QVERIFY(section(&view, IntegrationProvider::Google)->findChild<StatusBadge*>()->connected());
    }

    // The form stays as built while the store's news come in: the Disconnect button that has the
    // keyboard keeps it, and is the same button afterwards.
    void disconnectButtonKeepsTheFocusThroughStoreNews_data() {
        QTest::addColumn<QString>("news");
        QTest::newRow("statuses fetched again") << "load";
        QTest::newRow("its disconnect refused") << "refuse";
        QTest::newRow("another provider disconnected") << "other";
    }
    void disconnectButtonKeepsTheFocusThroughStoreNews() {
        QFETCH(QString, news);
        signIn();
        QuelmSettingsStore* store = m_state->quelmSettings();
        IntegrationsView view(store);
        view.resize(600, 900);
        view.show();
        // The window must be active for setFocus to make the button the application's focus
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QPushButton* button = nullptr;
        // The assignment inside the condition keeps the button found once loading has finished and
        // the section shows it.
        QTRY_VERIFY(!store->isLoading() && section(&view, IntegrationProvider::Google) &&
                    (button = shownChild<QPushButton>(section(&view, IntegrationProvider::Google),
                                                      QStringLiteral("disconnectButton"))));
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        // The QPointer goes null if the button is deleted, so a rebuild that deletes it fails at
        // `held`; a replaced button fails the comparison after.
        const QPointer<QPushButton> held(button);
        if (news == QLatin1String("load")) {
            runTask(store->loadIntegrations());
        } else if (news == QLatin1String("refuse")) {
            dev::ScriptedResponse refused;
            refused.status = 502;
            refused.body = "bad gateway";
            devService().script("DELETE", "/v1/integrations/google/status", refused);
            // Space on the focused push button clicks it, sending the DELETE scripted to be
            // refused.
            QTest::keyClick(button, Qt::Key_Space);
            QTRY_VERIFY(shownChild<SymbolLabel>(&view, QStringLiteral("actionErrorRow")));
        } else {
            // Disconnects a different provider straight through the store, not through the view.
            runTask(store->disconnect(IntegrationProvider::Github));
            QTRY_VERIFY(!section(&view, IntegrationProvider::Github)->findChild<StatusBadge*>()->connected());
        }
        QVERIFY(held);
        QCOMPARE(shownChild<QPushButton>(section(&view, IntegrationProvider::Google),
                                         QStringLiteral("disconnectButton")),
                 button);
        QCOMPARE(QApplication::focusWidget(), button);
    }

    void spinnerOnlyWhileNothingIsKnown() {
        signIn();
        // The gate holds each Google status GET; arrivals() counts how many have reached it.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held;
        held.gate = gate;
        held.body = R"({"connected":false})";
        devService().script("GET", "/v1/integrations/google/status", held);
        {
            IntegrationsView view(m_state->quelmSettings());
            view.show();
            QTRY_COMPARE(gate->arrivals(), 1);
            // While the only status request is held and nothing is known, the view shows the
            // spinner.
            QCOMPARE(shown(&view), AsyncContentView::Shown::Loading);
            gate->release();
            QTRY_VERIFY(!m_state->quelmSettings()->isLoading());
            // Once the store stops loading, the content replaces the spinner.
            QCOMPARE(shown(&view), AsyncContentView::Shown::Content);
        }
        // A second visit shows the statuses held while it asks again.
        IntegrationsView again(m_state->quelmSettings());
        again.show();
        QTRY_COMPARE(gate->arrivals(), 2);
        QCOMPARE(shown(&again), AsyncContentView::Shown::Content);
        // The second request is still held when the test ends; the gate is opened rather than left
        // holding it.
        gate->open();
    }

    void marketplaceRowsAndActions() {
        signIn();
        MarketplaceCatalogView view(m_state->marketplace());
        view.resize(640, 900);
        view.show();
        QTRY_VERIFY(view.list());
        QListView* list = view.list();
        QAbstractItemModel* model = list->model();
        // Six catalogue entries: row 0 is installed and row 1 is not.
        QCOMPARE(model->rowCount(), 6);
        QVERIFY(model->index(0, 0).data(MarketplaceModel::InstalledRole).toBool());
        QVERIFY(!model->index(1, 0).data(MarketplaceModel::InstalledRole).toBool());
        // metaTexts gives the version first and then two more texts, in this order.
        QCOMPARE(MarketplaceItemDelegate::metaTexts(model->index(0, 0)), QStringList({"v1.4.0", "2", "3"}));
        QCOMPARE(MarketplaceItemDelegate::metaTexts(model->index(5, 0)), QStringList({"v1.2.3", "0", "2"}));

        // Installed meanwhile by someone else: the service refuses, the catalogue stays as held.
        devService().withState([](dev::DevState& s) {
            QJsonObject& agent = dev::agentState(s);
            QJsonArray entries = agent.value("catalog").toArray();
            QJsonObject entry = entries.at(1).toObject();
            entry.insert("installed", QJsonObject{{"enabled", true}});
            entries.replace(1, entry);
            agent.insert("catalog", entries);
        });
        clickButton(list, 1);
        QTRY_VERIFY(view.actionErrorRow());
        // The error row carries the service's JSON body verbatim after the status.
        QCOMPARE(static_cast<SymbolLabel*>(view.actionErrorRow())->text(),
                 QStringLiteral(R"(Request failed (HTTP 409): {"error":"already installed"})"));
        // After the refusal the row is no longer busy and keeps the held, not-installed state.
        QVERIFY(!model->index(1, 0).data(MarketplaceModel::BusyRole).toBool());
        QVERIFY(!model->index(1, 0).data(MarketplaceModel::InstalledRole).toBool());
        // One POST for the one click; the refusal sends no retry.
        QCOMPARE(devService().requests("POST", "/v1/marketplace/install").size(), 1u);

        // An uninstall that succeeds clears the error row and reloads the catalogue.
        clickButton(list, 0);
        QTRY_VERIFY(!model->index(0, 0).data(MarketplaceModel::InstalledRole).toBool());
    }

    // From the keyboard a card's own keys install and uninstall nothing: its button does, which
    // Tab reaches from the card. The keyboard stays on that button, on the same card, through the
    // request and the catalogue fetched after it.
    void marketplaceActsOnlyFromItsButton_data() {
        QTest::addColumn<int>("cardKey");
        QTest::addColumn<int>("buttonKey");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("installed"); // after the button's press
        // Row 0 starts installed and ends uninstalled; rows 1 start not installed and end
        // installed.
        QTest::newRow("Space on the card, then on Uninstall") << int(Qt::Key_Space) << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("Return on the card, then on Install") << int(Qt::Key_Return) << int(Qt::Key_Return) << 1 << true;
        QTest::newRow("Enter on the card, then on Install") << int(Qt::Key_Enter) << int(Qt::Key_Enter) << 1 << true;
    }

    void marketplaceActsOnlyFromItsButton() {
        QFETCH(int, cardKey);
        QFETCH(int, buttonKey);
        QFETCH(int, row);
        QFETCH(bool, installed);
        signIn();
        MarketplaceCatalogView view(m_state->marketplace());
        view.resize(640, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(view.list());
        QListView* list = view.list();
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        QAbstractItemModel* model = list->model();
        // Precondition: the row starts in the opposite state to the one expected after the press.
        QCOMPARE(model->index(row, 0).data(MarketplaceModel::InstalledRole).toBool(), !installed);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(model->index(0, 0));
        // The current row is reached with Down presses from row 0, as a keyboard user would.
        for (int i = 0; i < row; ++i) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QCOMPARE(list->currentIndex().row(), row);
        // The log is cleared so only requests from the card key onward are counted.
        devService().clearLog();
        // Key_Enter is the keypad key, so it carries KeypadModifier; each data row has the same
        // card and button key, so one modifier serves both presses.
        const Qt::KeyboardModifiers keypad = [](int key) {
            return key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        }(cardKey);
        QTest::keyClick(list, Qt::Key(cardKey), keypad);
        // The card key leaves focus on the list.
        QCOMPARE(QApplication::focusWidget(), list);

        QAbstractButton* button = nullptr;
        tabToRowButton(list, button);
        if (QTest::currentTestFailed()) {
            return;
        }
        // Before the press the button names the row's current state, which is !installed.
        QCOMPARE(button->text(), MarketplaceItemDelegate::buttonText(!installed));
        // The button lies exactly where the delegate paints it for that row and state.
        QCOMPARE(button->geometry(), MarketplaceItemDelegate::buttonRect(list->visualRect(model->index(row, 0)), !installed));
        QTest::keyClick(button, Qt::Key(buttonKey), keypad);
        QTRY_COMPARE(model->index(row, 0).data(MarketplaceModel::InstalledRole).toBool(), installed);
        // Busy must clear too: the row is settled only after the catalogue is fetched again.
        QTRY_VERIFY(!model->index(row, 0).data(MarketplaceModel::BusyRole).toBool());
        // The card's key sent nothing: the one change is the button's.
        size_t changes = 0;
        // Only non-GET requests count as changes; the catalogue refetch after the action is a GET
        // and is left out.
        for (const auto& request : devService().requests()) {
            changes += request.method == "GET" ? 0 : 1;
        }
        // Exactly one change: the button's press, none from the card's key.
        QCOMPARE(changes, size_t(1));
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(list->currentIndex().row(), row);
        QCOMPARE(button->text(), MarketplaceItemDelegate::buttonText(installed));
    }

    // A long catalogue is laid out a batch of rows per turn, the first batch at once: the list's
    // range first covers part of the catalogue, then all of it. Laid out whole, one turn of the
    // GUI thread grew with the catalogue. The keyboard's row and its button hold meanwhile.
    void longCatalogueLaidOutInBatches() {
        // 5000 catalogue entries, returned under "entries" by the catalogue endpoint.
        const int count = 5000;
        dev::longlists::answerLong(devService(), {"marketplace", "/v1/marketplace/catalog", {QStringList{"entries"}}},
                                   count);
        signIn();
        MarketplaceCatalogView view(m_state->marketplace());
        view.resize(640, 900);
        // Each maximum the list's vertical scroll bar is given, in order.
        QList<int> maxima;
        // After the screen's own handler, which makes the list: every range it is given from then.
        connect(m_state->marketplace(), &MarketplaceStore::itemsChanged, &view, [&] {
            // The scroll bar is connected on the first itemsChanged that finds a list; once a
            // range is recorded later calls skip it.
            if (view.list() && maxima.isEmpty()) {
                connect(view.list()->verticalScrollBar(), &QScrollBar::rangeChanged, &view,
                        [&](int, int max) { maxima.append(max); });
            }
        });
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Waits until the model holds all 5000 rows; layout can still be partial then.
        QTRY_VERIFY(view.list() && view.list()->model()->rowCount() == count);
        QListView* list = view.list();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        // The last row laid out: the range then covers the whole catalogue.
        QTRY_VERIFY(list->visualRect(list->model()->index(count - 1, 0)).isValid());
        const int whole = list->verticalScrollBar()->maximum();
        // The final range plus one viewport reaches past the last row's top, so the range covers
        // the whole catalogue.
        QVERIFY(whole + list->viewport()->height() > list->visualRect(list->model()->index(count - 1, 0)).top());
        QString given;
        // Joins the recorded maxima into one string for the failure message.
        for (int max : maxima) {
            given += QString::number(max) + QLatin1Char(' ');
        }
        // At least one range strictly between 0 and the final maximum shows a layout that covered
        // only part of the catalogue first.
        QVERIFY2(std::any_of(maxima.cbegin(), maxima.cend(), [whole](int max) { return max > 0 && max < whole; }),
                 qPrintable(QStringLiteral("ranges given: ") + given));

        // Batches laid out after the focus was set leave the current row at 0.
        QCOMPARE(list->currentIndex().row(), 0);
        QAbstractButton* button = nullptr;
        tabToRowButton(list, button);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(list->currentIndex().row(), 0);
    }

    // Before the catalogue's first answer the screen shows the spinner, not an empty catalogue:
    // its load starts on the next turn, and a Refresh pressed on that empty panel raced it.
    void marketplaceFirstShowsTheSpinner() {
        signIn();
        MarketplaceCatalogView view(m_state->marketplace());
        view.show();
        // Checked right after show, before the event loop runs: the load has not started, and the
        // spinner shows.
        QCOMPARE(shown(&view), AsyncContentView::Shown::Loading);
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Content);
    }

    void marketplaceStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("shownState");
        QTest::addColumn<QString>("title");
        // An empty entries list shows the Empty state with its title; a 500 shows the Error state.
        QTest::newRow("empty") << 200 << QByteArray(R"({"entries":[]})")
                               << int(AsyncContentView::Shown::Empty) << "No bundles available";
        QTest::newRow("refused") << 500 << QByteArray("down") << int(AsyncContentView::Shown::Error)
                                 << "Something went wrong";
    }

    void marketplaceStates() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, shownState);
        QFETCH(QString, title);
        dev::ScriptedResponse answer;
        answer.status = status;
        answer.body = body.toStdString();
        // The scripted answer serves one GET only, so the retry below gets the service's normal
        // catalogue and ends on Content.
        answer.times = 1;
        devService().script("GET", "/v1/marketplace/catalog", answer);
        signIn();
        MarketplaceCatalogView view(m_state->marketplace());
        view.show();
        QTRY_COMPARE(int(shown(&view)), shownState);
        QCOMPARE(view.findChild<UnavailableView*>()->title(), title);
        // The retry button is named "asyncRetry" and is shown in both the empty and the error
        // state.
        view.findChild<QPushButton*>(QStringLiteral("asyncRetry"))->click();
        QTRY_COMPARE(shown(&view), AsyncContentView::Shown::Content);
    }

    void secondVisitMakesNoRequest() {
        signIn();
        {
            // The first visit loads the catalogue into the store; the view is destroyed at the end
            // of this scope.
            MarketplaceCatalogView view(m_state->marketplace());
            view.show();
            QTRY_VERIFY(view.list());
        }
        // Only requests from the second visit are counted.
        devService().clearLog();
        MarketplaceCatalogView again(m_state->marketplace());
        again.show();
        // The second view shows content at once from the store's held catalogue, with no spinner.
        QCOMPARE(shown(&again), AsyncContentView::Shown::Content);
        // Waits so that any request the second view queued is in the log before the count.
        waitForRequestsSent(devService());
        QCOMPARE(devService().requests("GET", "/v1/marketplace/catalog").size(), 0u);
    }
};

// Builds a main that creates the QApplication and runs every private slot of the class.
QTEST_MAIN(TestIntegrationsMarketplace)
#include "tst_integrationsmarketplace.moc"
