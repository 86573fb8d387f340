// The console's screens against the development service: who is offered the console, what
// each screen shows in each state, the workspace detail of the right workspace only, and
// deleting catalogue entries.

#include "admin/AdminCatalogModel.h"
#include "admin/AdminCatalogView.h"
#include "admin/AdminOverviewView.h"
#include "admin/AdminUsersModel.h"
#include "admin/AdminUsersView.h"
#include "admin/AdminWorkspaceDetailView.h"
#include "admin/AdminWorkspacesModel.h"
#include "admin/AdminWorkspacesView.h"
#include "stores/admin/AdminStore.h"
#include "support/ScriptedAnswer.h"
#include "support/AppStateHarness.h"
#include "devservice/AdminFixtures.h"
#include "ui/ElidedLabel.h"
#include "ui/FormListModel.h"
#include "ui/ListRowDelegate.h"
#include "ui/Motion.h"
#include "ui/NavigationStack.h"
#include "ui/UnavailableView.h"
#include "stores/workspace/ProfileStore.h"
#include "support/ScreenTestSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

using test::scriptedAnswer;

// "title = value" per form row, headers as "# title".
QStringList formRows(const FormListModel* model) {
    // Turns a whole form into text lines, so one QStringList comparison checks every row and its
    // order; the row kind picks the prefix.
    QStringList lines;
    for (const FormRow& row : model->rows()) {
        switch (row.kind) {
        // A header with an empty title still yields "# ", which is how the overview's untitled
        // link section appears.
        case ListRowDelegate::Header:
            lines.append("# " + row.title);
            break;
        // Links show their title only, never a value.
        case ListRowDelegate::Link:
            lines.append("> " + row.title);
            break;
        // Every other kind reads "title = value", so a row with an empty title gives " = value",
        // as the overview's caption-only rows do.
        default:
            lines.append(row.title + " = " + row.value);
        }
    }
    return lines;
}

// Title, then the two caption texts of a list row.
QString listRow(const QAbstractItemModel* model, int row) {
    // Reads column 0 only and joins display text and both caption roles with " | ", keeping empty
    // parts so a missing caption still shows as an empty field.
    const QModelIndex i = model->index(row, 0);
    return i.data().toString() + " | " + i.data(ListRowDelegate::CaptionRole).toString() + " | " +
           i.data(ListRowDelegate::CaptionDetailRole).toString();
}

QString panelText(const AdminScreen& screen) {
    // Takes the first UnavailableView under the container; without one the result is empty, and an
    // empty description leaves a trailing "/ ".
    auto* panel = screen.container()->findChild<UnavailableView*>();
    return panel ? panel->title() + " / " + panel->description() : QString();
}

// A signed-in state with the screen at the root of a navigation stack in a shown window.
struct Fixture {
    Session session;
    // The state is declared after the session so the session is built first and can make it.
    std::unique_ptr<AppState> state = session.makeState();
    // Declared last so it is destroyed first, before the state its screens read; it stays empty
    // until show is called.
    std::unique_ptr<NavigationStack> stack;

    // Every test starts signed in, with no screen yet.
    Fixture() { bootstrapSignedIn(session, *state); }

    template <typename Screen, typename... Args> Screen* show(Args&&... args) {
        // Every admin screen takes the admin store first; further arguments, such as a slug and a
        // title, follow it.
        auto* screen = new Screen(state->admin(), std::forward<Args>(args)...);
        // Replaces any earlier stack, so the screen just built is always the root.
        stack = std::make_unique<NavigationStack>(screen);
        // The 520-pixel width is the one longTitleKeepsTheWindowsWidth expects the window to keep.
        stack->resize(520, 640);
        stack->show();
        return screen;
    }
    AdminStore* store() const { return state->admin(); }
};

} // namespace

class TestAdminScreens : public QObject {
    Q_OBJECT
private slots:
    // The settings directory is a member so it lasts until the whole run ends.
    void initTestCase() { QVERIFY(startScreenTests(m_settingsDir)); }
    void init() {
        // Each test starts from a fresh service with 40 users and 12 workspaces, the counts the
        // list checks rely on.
        resetService();
        devService().withState([](dev::DevState& s) {
            dev::admin::setUserCount(s, 40);
            dev::admin::setWorkspaceCount(s, 12);
        });
    }

    // Offered once the service has confirmed the administrator, and forgotten at sign-out; an
    // owner of a workspace, or an identity flagged as an administrator, is not enough.
    void offered_data() {
        // plain switches to a plain user whose first workspace gets the given role; meIsAdmin sets
        // the is_admin flag, or removes it when empty.
        QTest::addColumn<bool>("plain");
        QTest::addColumn<std::optional<bool>>("meIsAdmin");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("offered");
        // Only this row keeps the service's default identity, and it is offered even with is_admin
        // false, so the flag alone decides nothing.
        QTest::newRow("service administrator") << false << std::optional<bool>(false) << "member" << true;
        QTest::newRow("flagged administrator refused by the service")
            << true << std::optional<bool>(true) << "member" << false;
        QTest::newRow("workspace owner refused by the service")
            << true << std::optional<bool>() << "owner" << false;
        QTest::newRow("plain member") << true << std::optional<bool>(false) << "member" << false;
        QTest::newRow("workspace member without a flag")
            << true << std::optional<bool>() << "member" << false;
    }
    void offered() {
        QFETCH(bool, plain);
        QFETCH(std::optional<bool>, meIsAdmin);
        QFETCH(QString, role);
        QFETCH(bool, offered);
        devService().withState([&](dev::DevState& s) {
            if (plain) {
                dev::admin::usePlainUser(s);
                // QJsonObject::value hands out a copy, so the array is edited and written back
                // whole into the identity.
                QJsonArray workspaces = s.me.value("workspaces").toArray();
                QJsonObject first = workspaces.at(0).toObject();
                first.insert("role", role);
                workspaces.replace(0, first);
                s.me.insert("workspaces", workspaces);
            }
            // An empty optional removes the key, leaving no flag at all rather than a false one.
            if (meIsAdmin) {
                s.me.insert("is_admin", *meIsAdmin);
            } else {
                s.me.remove("is_admin");
            }
        });
        Fixture f;
        // Nothing is offered before the service has answered.
        QVERIFY(!AdminOverviewView::isOffered(*f.state->profile()));
        // Once the profile has loaded, the answer must match the row's offered column.
        runTask(f.state->profile()->load());
        QCOMPARE(AdminOverviewView::isOffered(*f.state->profile()), offered);
        // Signing out must drop the confirmation again.
        runTask(f.state->session()->signOut());
        QVERIFY(!AdminOverviewView::isOffered(*f.state->profile()));
    }

    // The overview's sections, with plain and "+" figures, "—" for a missing date and the
    // text of one that is not a date; then the links open the list screens.
    void overview() {
        // One answer covers several cases. A seven-digit total must print ungrouped, and a zero
        // weekly trend as "+0". A user without created_at shows "—", and one with an empty display
        // name shows its non-date created_at as text.
        devService().script(
            "GET", "/v1/admin/overview",
            scriptedAnswer(200,
                   R"({"totals":{"users":1234567,"workspaces":0,"memberships":3,"workspaces_with_quelm":2},
"trend":{"users_last_7d":0,"users_last_30d":99,"workspaces_last_7d":4,"workspaces_last_30d":98},
"recent_users":[{"id":"u1","email":"a@example.com"},{"id":"u2","email":"b@example.com","display_name":"",
"created_at":"yesterday"}],"recent_workspaces":[]})"));
        Fixture f;
        auto* screen = f.show<AdminOverviewView>();
        // Before the load starts the form is there, empty.
        QCOMPARE(screen->container()->shown(), AsyncContentView::Shown::Content);
        QVERIFY(screen->model()->rows().isEmpty());
        // QTRY_VERIFY keeps the event loop running while it polls, so the scripted answer can
        // arrive.
        QTRY_VERIFY(f.store()->overview());
        QCOMPARE(screen->container()->shown(), AsyncContentView::Shown::Content);
        QCOMPARE(screen->title(), QStringLiteral("Admin"));
        // Only the seven-day trend figures appear, although the answer also carries thirty-day
        // ones.
        QCOMPARE(formRows(screen->model()),
                 QStringList({"# Totals", "Users = 1234567", "Workspaces = 0", "Memberships = 3",
                              "With Quelm = 2", "# Last 7 days", "New users = +0", "New workspaces = +4",
                              "# ", "> All users", "> All workspaces", "> Bundle catalog", "# Recent users",
                              "a@example.com = —", " = yesterday", "# Recent workspaces"}));

        auto* list = screen->container()->findChild<QListView*>();
        const QStringList opened{"adminUsers", "adminWorkspaces", "adminCatalog"};
        for (int i = 0; i < opened.size(); ++i) {
            // Rows 9 to 11 are the three links: rows 0–4 are the totals, 5–7 the week's trend and
            // 8 the untitled header.
            const QRect link = list->visualRect(screen->model()->index(9 + i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link.center());
            // Each click pushes exactly one screen, and popping it returns to the overview before
            // the next link.
            QCOMPARE(f.stack->depth(), 2);
            QCOMPARE(f.stack->top()->objectName(), opened.at(i));
            f.stack->pop();
        }
    }

    // Recent lists longer than the overview shows: the first ones and a note under them.
    void longRecentListsShowTheFirstRows() {
        QJsonArray users;
        // 150 users, more than the 100 the overview lists.
        for (int i = 0; i < 150; ++i) {
            users.append(
                QJsonObject{{"id", QString("u%1").arg(i)}, {"email", QString("u%1@example.com").arg(i)}});
        }
        const QJsonObject overview{
            {"totals",
             QJsonObject{
                 {"users", 150}, {"workspaces", 1}, {"memberships", 1}, {"workspaces_with_quelm", 0}}},
            {"trend", QJsonObject{{"users_last_7d", 0},
                                  {"users_last_30d", 0},
                                  {"workspaces_last_7d", 0},
                                  {"workspaces_last_30d", 0}}},
            {"recent_users", users},
            {"recent_workspaces",
             QJsonArray{QJsonObject{{"id", "w1"}, {"slug", "w1"}, {"name", "Only"}, {"member_count", 1}}}},
        };
        devService().script(
            "GET", "/v1/admin/overview",
            scriptedAnswer(200, QJsonDocument(overview).toJson(QJsonDocument::Compact).toStdString()));
        Fixture f;
        auto* screen = f.show<AdminOverviewView>();
        QTRY_VERIFY(f.store()->overview());
        const QStringList rows = formRows(screen->model());
        // Rows are located relative to the header, so the sections above it do not affect these
        // checks.
        const qsizetype recent = rows.indexOf("# Recent users");
        QVERIFY(recent > 0);
        // With 150 users, rows recent+1 to recent+100 are u0 to u99, and the "first 100 of 150"
        // note follows the hundredth at once.
        QCOMPARE(rows.at(recent + 1), QStringLiteral("u0@example.com = —"));
        QCOMPARE(rows.at(recent + 100), QStringLiteral("u99@example.com = —"));
        QCOMPARE(rows.mid(recent + 101),
                 QStringList({" = Showing the first 100 of 150", "# Recent workspaces", "Only = —"}));
    }

    // A plain user sees the service's refusal; "Try again" asks again.
    void refusalShowsTheServicesError() {
        // The service refuses a plain user, so the users screen ends in its error state.
        devService().withState([](dev::DevState& s) { dev::admin::usePlainUser(s); });
        Fixture f;
        auto* screen = f.show<AdminUsersView>();
        QTRY_COMPARE(screen->container()->shown(), AsyncContentView::Shown::Error);
        // The panel shows the HTTP status and the raw response body.
        QCOMPARE(panelText(*screen), QStringLiteral("Something went wrong / Request failed (HTTP 403): "
                                                    "{\"error\":\"forbidden: administrators only\"}"));
        // Clearing the log first leaves only the retry's request to count.
        devService().clearLog();
        screen->container()->findChild<QPushButton*>("asyncRetry")->click();
        // Exactly one GET, so one click asks once.
        QTRY_COMPARE(devService().requests("GET", "/v1/admin/users").size(), size_t(1));
    }

    // Rows in the service's order with the same count wording for every number; an empty
    // answer shows the screen's empty panel; a failed reload keeps the rows without an error.
    void lists() {
        Fixture f;
        auto* users = f.show<AdminUsersView>();
        QTRY_COMPARE(users->container()->shown(), AsyncContentView::Shown::Content);
        // 40 rows, the user count set in init.
        QCOMPARE(users->model()->rowCount(), 40);
        QCOMPARE(listRow(users->model(), 0),
                 QStringLiteral("Ada Lovelace | ada@example.com | · 2 workspaces"));
        // The wording stays the same for one: "1 workspaces".
        QCOMPARE(listRow(users->model(), 1),
                 QStringLiteral("Grace Hopper | grace@example.com | · 1 workspaces"));
        // Without a display name the address stands in both lines.
        QCOMPARE(listRow(users->model(), 3), QStringLiteral("user00004@example.com | user00004@example.com | "
                                                            "· 3 workspaces"));

        // The next users request fails, and hiding then showing the screen makes it load again.
        devService().script("GET", "/v1/admin/users", scriptedAnswer(500, "down"));
        users->hide();
        users->show();
        // The load error reaches the store, yet the screen keeps its content panel and all 40
        // rows.
        QTRY_VERIFY(f.store()->loadError().has_value());
        // Waiting for the load to end makes the checks below see the settled screen.
        QTRY_VERIFY(!f.store()->isLoading());
        QCOMPARE(users->container()->shown(), AsyncContentView::Shown::Content);
        QCOMPARE(users->model()->rowCount(), 40);

        // An empty answer gives the empty panel with an empty description.
        devService().script("GET", "/v1/admin/workspaces", scriptedAnswer(200, R"({"workspaces":[]})"));
        auto* workspaces = new AdminWorkspacesView(f.state->admin());
        f.stack->push(workspaces);
        QTRY_COMPARE(workspaces->container()->shown(), AsyncContentView::Shown::Empty);
        QCOMPARE(panelText(*workspaces), QStringLiteral("No workspaces / "));
        // Without scripts the service answers from its state again: 12 workspaces, Acme first.
        devService().clearScripts();
        workspaces->container()->findChild<QPushButton*>("asyncRetry")->click();
        QTRY_COMPARE(workspaces->container()->shown(), AsyncContentView::Shown::Content);
        QCOMPARE(listRow(workspaces->model(), 0), QStringLiteral("Acme | acme | · 3 members"));
        // Row 11 is the last of the 12 workspaces from init.
        QCOMPARE(listRow(workspaces->model(), 11), QStringLiteral("Ember 11 | ember-11 | · 0 members"));
    }

    // Choosing a workspace opens its detail under the row's name at once; a detail of another
    // workspace still in the store never shows under it.
    void workspaceDetail() {
        Fixture f;
        // Another workspace's detail is put in the store first; it is the stale value the acme
        // screen must never show.
        runTask(f.store()->loadWorkspaceDetail(QStringLiteral("side-project")));
        auto* workspaces = f.show<AdminWorkspacesView>();
        QTRY_COMPARE(workspaces->container()->shown(), AsyncContentView::Shown::Content);

        // The gate holds the acme answer, so the screen can be checked while its request is still
        // open.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse held;
        held.body = R"({"workspace":{"id":"ws_1","slug":"acme","name":"Acme"},"members":[
{"user_id":"u1","email":"a@example.com","display_name":"Ada","role":"owner"},
{"user_id":"u2","email":"b@example.com","role":"ADMIN"}],
"usage_summary":{"total_input":1234567,"total_output":0,"total_cache_creation":5,"total_cache_read":6,
"total_calls":12,"total_cost_usd":1234.5}})";
        held.gate = gate;
        devService().script("GET", "/v1/admin/workspaces/acme", held);
        auto* list = workspaces->container()->findChild<QListView*>();
        // Home then Return opens the first row, Acme.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Return);
        auto* detail = qobject_cast<AdminWorkspaceDetailView*>(f.stack->top());
        QVERIFY(detail);
        // Title and slug come from the chosen row at once, before any answer.
        QCOMPARE(detail->title(), QStringLiteral("Acme"));
        QCOMPARE(detail->slug(), QStringLiteral("acme"));
        // The screen shows loading and no rows, although the store still holds side-project's
        // detail.
        QCOMPARE(detail->container()->shown(), AsyncContentView::Shown::Loading);
        QVERIFY(detail->model()->rows().isEmpty());

        // Opening the gate lets the held answer through.
        gate->open();
        QTRY_COMPARE(detail->container()->shown(), AsyncContentView::Shown::Content);
        // The cache totals are not listed, 1234.5 reads "$1234.50", a member without a display
        // name shows its email, and "ADMIN" reads "Admin".
        QCOMPARE(formRows(detail->model()),
                 QStringList({"# Token usage", "Input = 1234567", "Output = 0", "Calls = 12",
                              "Cost = $1234.50", "# Members", "Ada = Owner", "b@example.com = Admin"}));
    }

    // A workspace's name of any length stays on its one title line without widening the window.
    void longTitleKeepsTheWindowsWidth() {
        Fixture f;
        f.show<AdminOverviewView>();
        // Eight repeats make a title far wider than the 520-pixel window.
        const QString name = QStringLiteral("A workspace whose name goes on ").repeated(8);
        auto* detail = new AdminWorkspaceDetailView(f.state->admin(), QStringLiteral("acme"), name);
        f.stack->push(detail);
        QTRY_COMPARE(detail->container()->shown(), AsyncContentView::Shown::Content);
        // The screen's minimum width stays below the window's, so the title cannot widen it.
        QVERIFY(detail->minimumSizeHint().width() < 520);
        QCOMPARE(f.stack->width(), 520);
        auto* title = detail->findChild<ElidedLabel*>(QStringLiteral("screenTitle"));
        QCOMPARE(title->text(), name);
        // The label keeps the full name as its text while what it draws ends in an ellipsis.
        QVERIFY(title->displayedText().endsWith(QChar(0x2026)));
    }

    void detailSections_data() {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QStringList>("rows");
        // Without usage_summary there is no usage section, and savings or messages alone do not
        // bring one back.
        QTest::newRow("no usage") << "" << QStringList({"# Members"});
        QTest::newRow("savings and messages without a summary")
            << R"(,"cache_savings_usd":1,"user_messages":2)" << QStringList({"# Members"});
        // With a summary, savings of 12.3456 round to "$12.35" and messages follow the cost.
        QTest::newRow("summary with savings and messages")
            << R"(,"usage_summary":{"total_input":0,"total_output":0,"total_cache_creation":0,"total_cache_read":0,
                 "total_calls":0,"total_cost_usd":0},"cache_savings_usd":12.3456,"user_messages":3)"
            << QStringList({"# Token usage", "Input = 0", "Output = 0", "Calls = 0", "Cost = $0.00",
                            "Cache savings = $12.35", "User messages = 3", "# Members"});
    }
    void detailSections() {
        QFETCH(QString, extra);
        QFETCH(QStringList, rows);
        // The extra text is spliced before the closing brace, so each data row is either empty or
        // starts with a comma.
        devService().script(
            "GET", "/v1/admin/workspaces/empty",
            scriptedAnswer(200, (R"({"workspace":{"id":"w","slug":"empty","name":"E"},"members":[])" + extra + "}")
                            .toStdString()));
        Fixture f;
        auto* detail = f.show<AdminWorkspaceDetailView>(QStringLiteral("empty"), QStringLiteral("E"));
        QTRY_COMPARE(detail->container()->shown(), AsyncContentView::Shown::Content);
        QCOMPARE(formRows(detail->model()), rows);
    }

    // A failed detail load shows the error under the title; the next one clears it.
    void detailError() {
        Fixture f;
        // The service has no workspace "gone", so the load answers 404.
        auto* detail = f.show<AdminWorkspaceDetailView>(QStringLiteral("gone"), QStringLiteral("Gone"));
        QTRY_COMPARE(detail->container()->shown(), AsyncContentView::Shown::Error);
        QCOMPARE(panelText(*detail),
                 QStringLiteral(
                     R"(Something went wrong / Request failed (HTTP 404): {"error":"no workspace gone"})"));
        // Showing the screen again starts a new load, which replaces the error panel.
        detail->hide();
        detail->show();
        // Checked without waiting: loading must be shown right after show.
        QCOMPARE(detail->container()->shown(), AsyncContentView::Shown::Loading);
    }

    // Delete sends one request however often it is asked, and marks nothing on the row; the row
    // goes with the reloaded catalogue. A refused delete keeps the row and shows the error above the
    // list until the next delete; the last entry gone leaves the empty panel.
    void catalogDeletion() {
        // Entry a has an empty tagline and b has one, to cover both caption forms.
        devService().withState([](dev::DevState& s) {
            dev::admin::setCatalog(s, QJsonArray{QJsonObject{{"id", "a"},
                                                             {"version", "1.2"},
                                                             {"name", "A"},
                                                             {"tagline", ""},
                                                             {"what_it_does", "w"}},
                                                 QJsonObject{{"id", "b"},
                                                             {"version", "3"},
                                                             {"name", "B"},
                                                             {"tagline", "Bee"},
                                                             {"what_it_does", "w"}}});
        });
        Fixture f;
        auto* screen = f.show<AdminCatalogView>();
        QTRY_COMPARE(screen->container()->shown(), AsyncContentView::Shown::Content);
        // An empty tagline still leaves the separator: "v1.2 · ".
        QCOMPARE(screen->model()->index(0).data(ListRowDelegate::CaptionRole).toString(),
                 QStringLiteral("v1.2 · "));
        QCOMPARE(screen->model()->index(1).data(ListRowDelegate::CaptionRole).toString(),
                 QStringLiteral("v3 · Bee"));
        // The error row above the list starts hidden.
        auto* errorRow = screen->findChild<QWidget*>("actionErrorRow");
        QVERIFY(errorRow->isHidden());

        // The first delete of a is refused with 403 and the body "not yours".
        devService().script("DELETE", "/v1/admin/catalog/a", scriptedAnswer(403, "not yours", 1));
        screen->deleteRow(0);
        QTRY_VERIFY(!errorRow->isHidden());
        QCOMPARE(screen->findChild<QLabel*>("actionErrorText")->text(),
                 QStringLiteral("Request failed (HTTP 403): not yours"));
        // A refused delete keeps both rows.
        QCOMPARE(screen->model()->rowCount(), 2);

        auto gate = std::make_shared<dev::Gate>();
        // The guard opens the gate on any exit, so a failing check cannot leave the request held.
        const auto openAtEnd = qScopeGuard([gate] { gate->open(); });
        dev::ScriptedResponse held;
        held.status = 204;
        held.gate = gate;
        // Answers once, with 204, after waiting at the gate.
        held.times = 1;
        devService().script("DELETE", "/v1/admin/catalog/a", held);
        screen->deleteRow(0);
        // Waiting until the request sits at the gate makes the checks below run while the delete
        // is in flight.
        QTRY_COMPARE(gate->waiting(), 1);
        // Starting a delete hides the earlier error.
        QVERIFY(errorRow->isHidden());
        // The row carries no busy mark while the service deletes it.
        QVERIFY(!screen->model()->index(0).data(ListRowDelegate::BusyRole).toBool());
        // Asking again while the first is held adds no request: the count below is two, the
        // refused one and the held one.
        screen->deleteRow(0);
        gate->open();
        // An empty busy set means the held delete has finished.
        QTRY_VERIFY(f.store()->busy().isEmpty());
        QCOMPARE(devService().requests("DELETE", "/v1/admin/catalog/a").size(), size_t(2));

        // With the scripts used up, the service's state handles this delete, and the reloaded
        // catalogue keeps one row.
        screen->deleteRow(0);
        QTRY_COMPARE(screen->model()->rowCount(), 1);

        // Deleting the last entry leaves the empty panel with an empty description.
        screen->deleteRow(0);
        QTRY_COMPARE(screen->container()->shown(), AsyncContentView::Shown::Empty);
        QCOMPARE(panelText(*screen), QStringLiteral("Catalog is empty / "));
    }

    // No key of a catalogue row deletes it; its "Delete" does, reached with Tab from the row, and
    // the keyboard is back on the rows afterwards.
    void catalogRowKeysDeleteNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }

    void catalogRowKeysDeleteNothing() {
        QFETCH(int, key);
        // Three entries, so deleting the middle one shows whether the current row stays in place.
        devService().withState([](dev::DevState& s) {
            QJsonArray entries;
            for (const char* id : {"a", "b", "c"}) {
                entries.append(QJsonObject{{"id", id}, {"version", "1"}, {"name", QString(id).toUpper()},
                                           {"tagline", ""}, {"what_it_does", "w"}});
            }
            dev::admin::setCatalog(s, entries);
        });
        Fixture f;
        auto* screen = f.show<AdminCatalogView>();
        // Focus checks need the window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(f.stack.get()));
        QTRY_COMPARE(screen->container()->shown(), AsyncContentView::Shown::Content);
        auto* list = screen->findChild<QListView*>(QStringLiteral("adminCatalogList"));
        list->setFocus(Qt::TabFocusReason);
        // Row 1, entry b, is current, so the one delete must go to catalog/b.
        list->setCurrentIndex(screen->model()->index(1));
        // Clearing the log here leaves only requests caused by the keys below.
        devService().clearLog();
        QTest::keyClick(list, Qt::Key(key));
        // The row key must leave focus on the list.
        QCOMPARE(QApplication::focusWidget(), list);

        // The button lies over the current row once the list has laid the row out.
        QTRY_VERIFY(list->findChild<QAbstractButton*>(QStringLiteral("adminCatalogDeleteButton")) &&
                    list->findChild<QAbstractButton*>(QStringLiteral("adminCatalogDeleteButton"))->isVisible());
        // Tab moves from the current row to its delete button.
        QTest::keyClick(list, Qt::Key_Tab);
        auto* erase = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        QVERIFY(erase);
        QCOMPARE(erase->objectName(), QStringLiteral("adminCatalogDeleteButton"));
        QTest::keyClick(erase, Qt::Key_Space);
        // Space on the button deletes b, and the reloaded list has two rows.
        QTRY_COMPARE(screen->model()->rowCount(), 2);
        size_t deletes = 0;
        // Counts every DELETE in the log, so one sent by the earlier row key would show as a
        // second.
        for (const auto& request : devService().requests()) {
            deletes += request.method == "DELETE" ? 1 : 0;
        }
        QCOMPARE(deletes, size_t(1));
        QCOMPARE(devService().requests("DELETE", "/v1/admin/catalog/b").size(), size_t(1));
        QCOMPARE(QApplication::focusWidget(), list);
        // Focus returns to the list with row 1 current, now entry c.
        QCOMPARE(list->currentIndex().row(), 1);
    }

private:
    // Kept for the whole run and handed to startScreenTests once.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestAdminScreens)
#include "tst_adminscreens.moc"
