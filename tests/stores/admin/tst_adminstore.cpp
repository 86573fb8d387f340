// The administration store against the development service: the shared loading flag and
// error, failed reloads keeping what was loaded, the refusal of a plain user, the detail of
// one workspace at a time, catalogue deletion and reset.

#include "stores/admin/AdminStore.h"

#include "service/json/DecodeInBackground.h"
#include "devservice/AdminFixtures.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "support/ScriptedAnswer.h"
#include "support/MemoryTokenStore.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace quelm;
using quelm::test::runTask;

namespace {

// The two paths the tests script answers for; other paths are written out where they are used.
const char* kUsers = "/v1/admin/users";
const char* kCatalog = "/v1/admin/catalog";

using test::scriptedAnswer;

// Lists the ids of the loaded catalogue. A catalogue never loaded gives an empty list, the same as
// an empty catalogue.
QStringList catalogIds(const AdminStore& store) {
    QStringList ids;
    for (const CatalogEntry& e : store.catalog().value_or(QList<CatalogEntry>())) {
        ids.append(e.id);
    }
    return ids;
}

} // namespace

// One development service and one API client serve every test. Each test builds its own store on
// that client, so no store state carries over between tests.
class TestAdminStore : public QObject {
    Q_OBJECT
    dev::DevService m_service;
    // Created in initTestCase with this object as its Qt parent, which deletes it along with the
    // test object.
    APIClient* m_api = nullptr;

    std::unique_ptr<AdminStore> makeStore() { return std::make_unique<AdminStore>(m_api); }

private slots:
    void initTestCase() {
        QVERIFY(m_service.start() > 0);
        // Points the client at the service started above; it is set before the APIClient is
        // created.
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        m_api = new APIClient(new AuthClient(std::make_shared<test::MemoryTokenStore>(), this), this);
        // Uses the first of the issued pair as the access token for every request.
        m_api->setAccessToken(QString::fromStdString(m_service.issueTokens().first));
    }

    void init() {
        // Runs before each test. It drops scripted answers and the request log, then rebuilds the
        // service state from scratch. The signed-in identity and its tokens are kept, so every
        // test starts from the same fixtures.
        m_service.clearScripts();
        m_service.clearLog();
        m_service.withState([](dev::DevState& s) {
            const QJsonObject me = s.me;
            const auto tokens = s.accessTokens;
            s = dev::DevState{};
            s.me = me;
            s.accessTokens = tokens;
            // Fixes the caller's user id to usr_1 in the kept identity.
            s.me.insert("user_id", "usr_1");
            // The full-size lists are the benchmark's; these keep the tests quick on a busy machine.
            dev::admin::setUserCount(s, 300);
            dev::admin::setWorkspaceCount(s, 50);
        });
    }

    // Every load fills its value from the generated fixtures and lowers the shared flag.
    void loadsEachValue() {
        auto store = makeStore();
        // Counts every rise and fall of the shared flag across the loads below.
        QSignalSpy loading(store.get(), &Store::isLoadingChanged);
        runTask(store->loadOverview());
        // The totals and list sizes follow the counts set in init: 300 users and 50 workspaces.
        QCOMPARE(store->overview()->totals.users, 300);
        QCOMPARE(store->overview()->recentUsers.size(), 5);
        runTask(store->loadUsers());
        QCOMPARE(store->users()->size(), 300);
        QCOMPARE(store->users()->first().email, QStringLiteral("ada@example.com"));
        runTask(store->loadWorkspaces());
        QCOMPARE(store->workspaces()->size(), 50);
        runTask(store->loadCatalog());
        QCOMPARE(catalogIds(*store).size(), 6);
        // The detail load does not move the shared flag. The four shared loads rising and falling
        // give 8, and the detail adds nothing to that.
        runTask(store->loadWorkspaceDetail(QStringLiteral("acme")));
        QCOMPARE(store->workspaceDetail()->workspace.name, QStringLiteral("Acme"));
        QCOMPARE(store->workspaceDetail()->members.size(), 3);
        QVERIFY(!store->isLoading());
        QCOMPARE(store->loadError(), std::nullopt);
        QCOMPARE(loading.count(), 8); // up and down for each of the four shared loads
    }

    // The fixtures are generated, not random: two answers are the same.
    void fixturesAreDeterministic() {
        auto first = makeStore();
        auto second = makeStore();
        runTask(first->loadUsers());
        runTask(second->loadUsers());
        // Index 123 lies inside the 300 generated users; two separate fetches must agree field by
        // field.
        QCOMPARE(first->users()->at(123).email, second->users()->at(123).email);
        QCOMPARE(first->users()->at(123).displayName, second->users()->at(123).displayName);
    }

    void plainUserIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("overview") << "/v1/admin/overview";
        QTest::newRow("users") << "/v1/admin/users";
        QTest::newRow("workspaces") << "/v1/admin/workspaces";
        QTest::newRow("detail") << "/v1/admin/workspaces/acme";
        QTest::newRow("catalog") << "/v1/admin/catalog";
    }
    // Each row loads through the store method matching the ending of its path. The checks run in
    // an order where the detail path, ending in acme, reaches only its own branch. For workspaces
    // and the catalogue, only the error text is checked.
    void plainUserIsRefused() {
        QFETCH(QString, path);
        // Switches the service's caller to a user without administrator rights, so every admin
        // path answers 403.
        m_service.withState([](dev::DevState& s) { dev::admin::usePlainUser(s); });
        auto store = makeStore();
        // The error text is "Request failed (HTTP status): " followed by the service's body as
        // sent.
        const QString forbidden =
            QStringLiteral("Request failed (HTTP 403): {\"error\":\"forbidden: administrators only\"}");
        if (path.endsWith("overview")) {
            runTask(store->loadOverview());
            QCOMPARE(store->overview(), std::nullopt);
        } else if (path.endsWith("users")) {
            runTask(store->loadUsers());
            QCOMPARE(store->users(), std::nullopt);
        } else if (path.endsWith("workspaces")) {
            runTask(store->loadWorkspaces());
        } else if (path.endsWith("acme")) {
            runTask(store->loadWorkspaceDetail(QStringLiteral("acme")));
            QCOMPARE(store->workspaceDetail(), std::nullopt);
        } else {
            runTask(store->loadCatalog());
        }
        // The refusal lands in the shared loadError whichever load made the request, and the flag
        // is lowered again.
        QCOMPARE(store->loadError(), std::optional<QString>(forbidden));
        QVERIFY(!store->isLoading());
    }

    // A failed reload keeps the list; an undecodable answer counts as a failure; the next load
    // clears the error once, at its start.
    void failedReloadKeepsTheList() {
        auto store = makeStore();
        runTask(store->loadUsers());
        // Answers the next users request once, with 500 and a padded body. The error text shows
        // the body trimmed, and the list from the first load stays.
        m_service.script("GET", kUsers, scriptedAnswer(500, "  overloaded \n", 1));
        runTask(store->loadUsers());
        QCOMPARE(store->users()->size(), 300);
        QCOMPARE(store->loadError(), std::optional<QString>("Request failed (HTTP 500): overloaded"));

        // A 200 answer with workspace_count as text fails to decode. That too sets loadError and
        // keeps the 300 users.
        m_service.script("GET", kUsers,
                         scriptedAnswer(200, R"({"users":[{"id":"u","email":"e","workspace_count":"1"}]})", 1));
        runTask(store->loadUsers());
        QCOMPARE(store->users()->size(), 300);
        QVERIFY(store->loadError().has_value());

        // The spies start only now, so they see just the third load. The error is cleared once,
        // and the users list, though equal to the one held, is still announced.
        QSignalSpy errors(store.get(), &Store::loadErrorChanged);
        QSignalSpy users(store.get(), &AdminStore::usersChanged);
        runTask(store->loadUsers());
        QCOMPARE(store->loadError(), std::nullopt);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(users.count(), 1); // an equal list notifies all the same
    }

    // The long lists decode on a worker: an answer that arrives after the answer to a later load
    // is dropped, and an undecodable one fails with the decoder's own text.
    void longListsKeepTheNewestAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("users") << kUsers;
        QTest::newRow("workspaces") << "/v1/admin/workspaces";
    }
    void longListsKeepTheNewestAnswer() {
        QFETCH(QString, path);
        const bool users = path == kUsers;
        auto store = makeStore();
        auto load = [&] { return users ? store->loadUsers() : store->loadWorkspaces(); };
        auto size = [&] {
            return users ? store->users().value_or(QList<AdminUser>()).size()
                         : store->workspaces().value_or(QList<AdminWorkspace>()).size();
        };
        // The gate holds the scripted answer inside the service until it is opened. The older load
        // therefore stays in flight while a newer one completes.
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse slow;
        slow.body = users ? R"({"users":[]})" : R"({"workspaces":[]})";
        slow.gate = gate;
        slow.times = 1;
        m_service.script("GET", path.toStdString(), slow);
        // Started but not awaited; QTRY_COMPARE waits until the service is holding its request.
        auto older = load();
        QTRY_COMPARE(gate->waiting(), 1);
        // The newer load finds no script left, since times is 1, and receives the full fixture
        // list.
        runTask(load());
        QCOMPARE(size(), users ? 300 : 50);

        QSignalSpy changed(store.get(), users ? &AdminStore::usersChanged : &AdminStore::workspacesChanged);
        // The older answer, an empty list, now arrives after the newer one. The store neither
        // stores it nor emits a change, and the flag ends down.
        gate->open();
        runTask(std::move(older));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(size(), users ? 300 : 50);
        QVERIFY(!store->isLoading());

        // Each broken answer lacks a required field: workspace_count for a user, name for a
        // workspace.
        const std::string broken = users ? R"({"users":[{"id":"u","email":"e"}]})"
                                         : R"({"workspaces":[{"id":"w","slug":"s","member_count":0}]})";
        QString expected;
        // Takes the expected message from the decoder itself. The test then checks that the store
        // passes the decoder's description through unchanged, rather than comparing against a
        // fixed string.
        try {
            if (users) {
                sharedJSONDecoder().decode<AdminUsersResponse>(QByteArray::fromStdString(broken));
            } else {
                sharedJSONDecoder().decode<AdminWorkspacesResponse>(QByteArray::fromStdString(broken));
            }
        } catch (const Error& e) {
            expected = e.description();
        }
        // Guards against the decode above succeeding, which would leave nothing meaningful to
        // compare below.
        QVERIFY(!expected.isEmpty());
        m_service.script("GET", path.toStdString(), scriptedAnswer(200, broken, 1));
        runTask(load());
        QCOMPARE(store->loadError(), std::optional<QString>(expected));
        QCOMPARE(size(), users ? 300 : 50);
    }

    // The service's answer is decoded off the GUI thread and then put in place.
    void answerDecodesOnAWorker() {
        auto store = makeStore();
        QThread* decodedOn = nullptr;
        // Probe supplies the static decode that decodeInBackground calls, and it records the
        // thread it ran on.
        struct Probe {
            static Probe decode(const JSONReader&) { return Probe{QThread::currentThread()}; }
            QThread* thread;
        };
        // The result is read after runTask returns on the test thread; the recorded thread must
        // differ from that one.
        decodedOn = runTask(decodeInBackground<Probe>(QByteArrayLiteral("{}"))).thread;
        QVERIFY(decodedOn);
        QVERIFY(decodedOn != QThread::currentThread());

        QSignalSpy changed(store.get(), &AdminStore::usersChanged);
        m_service.script("GET", kUsers,
                         scriptedAnswer(200, R"({"users":[{"id":"u1","email":"a@b","workspace_count":1}]})", 1));
        runTask(store->loadUsers());
        // The scripted single-user answer replaces the fixture list and is announced once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store->users()->size(), 1);
        QCOMPARE(store->users()->first().email, QStringLiteral("a@b"));
    }

    // Opening a workspace empties the detail and any old error at once; an answer for a
    // workspace asked for earlier is dropped, whichever arrives last.
    void detailShowsOnlyTheLastWorkspaceAskedFor() {
        auto store = makeStore();
        // A failed users load leaves an error for the detail load to clear.
        m_service.script("GET", kUsers, scriptedAnswer(500, "down", 1));
        runTask(store->loadUsers());
        QVERIFY(store->loadError());
        runTask(store->loadWorkspaceDetail(QStringLiteral("acme")));
        QVERIFY(store->workspaceDetail());
        QCOMPARE(store->loadError(), std::nullopt);

        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse slow;
        slow.body = R"({"workspace":{"id":"w9","slug":"old","name":"Old"},"members":[]})";
        slow.gate = gate;
        m_service.script("GET", "/v1/admin/workspaces/old", slow);
        // Before this call returns, the old detail is emptied and the slug recorded, without
        // waiting for the held answer.
        auto first = store->loadWorkspaceDetail(QStringLiteral("old"));
        QCOMPARE(store->workspaceDetail(), std::nullopt);
        QCOMPARE(store->workspaceDetailSlug(), std::optional<QString>("old"));
        QTRY_COMPARE(gate->waiting(), 1);
        // side-project has no script, so the fixtures answer it and it completes while old is
        // still held.
        runTask(store->loadWorkspaceDetail(QStringLiteral("side-project")));
        QCOMPARE(store->workspaceDetail()->workspace.slug, QStringLiteral("side-project"));

        QSignalSpy detail(store.get(), &AdminStore::workspaceDetailChanged);
        // Releasing the old answer now must not replace the newer detail or emit
        // workspaceDetailChanged.
        gate->open();
        runTask(std::move(first));
        QCOMPARE(detail.count(), 0);
        QCOMPARE(store->workspaceDetail()->workspace.slug, QStringLiteral("side-project"));
        QCOMPARE(store->workspaceDetailSlug(), std::optional<QString>("side-project"));
    }

    void detailOfAnUnknownWorkspace() {
        auto store = makeStore();
        // The slug goes into the path as one segment: the space and the slash are percent-encoded,
        // and the 404 body is quoted in the error.
        runTask(store->loadWorkspaceDetail(QStringLiteral("no such/place")));
        QCOMPARE(store->workspaceDetail(), std::nullopt);
        QCOMPARE(
            store->loadError(),
            std::optional<QString>(R"(Request failed (HTTP 404): {"error":"no workspace no such/place"})"));
        const auto sent = m_service.requests();
        QCOMPARE(sent.back().target, std::string("/v1/admin/workspaces/no%20such%2Fplace"));
    }

    // A deletion reloads the catalogue; a refused one keeps it and writes only actionError; a
    // failed reload after a deletion keeps the old list; the next deletion clears the error.
    void deletion() {
        auto store = makeStore();
        runTask(store->loadCatalog());
        // The spy is attached after the first load, so reloads triggered by deletions must not
        // move the shared flag.
        QSignalSpy loading(store.get(), &Store::isLoadingChanged);

        // A 409 refusal: the text goes to actionError, the catalogue keeps six entries and
        // loadError stays empty.
        m_service.script("DELETE", "/v1/admin/catalog/sheet-helper", scriptedAnswer(409, "in use", 1));
        runTask(store->deleteCatalogEntry(QStringLiteral("sheet-helper")));
        QCOMPARE(store->actionError(), std::optional<QString>("Request failed (HTTP 409): in use"));
        QCOMPARE(catalogIds(*store).size(), 6);
        QCOMPARE(store->loadError(), std::nullopt);

        // The deletion now succeeds on the service, but the reload gets 503 with an empty body, so
        // the text has no colon part. The reload's failure goes to actionError, and the old list,
        // still showing sheet-helper, stays.
        m_service.script("GET", kCatalog, scriptedAnswer(503, "", 1));
        runTask(store->deleteCatalogEntry(QStringLiteral("sheet-helper")));
        QCOMPARE(store->actionError(), std::optional<QString>("Request failed (HTTP 503)"));
        QVERIFY(catalogIds(*store).contains("sheet-helper"));

        // This deletion and its reload both succeed. actionError clears, and the fresh list lacks
        // both entries deleted on the service.
        runTask(store->deleteCatalogEntry(QStringLiteral("research-kit")));
        QCOMPARE(store->actionError(), std::nullopt);
        QVERIFY(!catalogIds(*store).contains("research-kit"));
        QVERIFY(!catalogIds(*store).contains("sheet-helper"));
        QCOMPARE(loading.count(), 0);
        QVERIFY(store->busy().isEmpty());
    }

    // An entry whose deletion runs is busy; asking again sends nothing more.
    void noSecondDeletionWhileOneRuns() {
        auto store = makeStore();
        runTask(store->loadCatalog());
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse slow;
        // A 204 with no body. The gate holds it, so the deletion is still running when it is asked
        // for again.
        slow.status = 204;
        slow.gate = gate;
        slow.times = 1;
        m_service.script("DELETE", "/v1/admin/catalog/inbox-zero", slow);
        QSignalSpy busy(store.get(), &AdminStore::busyChanged);
        auto first = store->deleteCatalogEntry(QStringLiteral("inbox-zero"));
        // The id is marked busy before the request completes.
        QCOMPARE(store->busy(), QSet<QString>({"inbox-zero"}));
        // Completes without the gate being opened, since a busy id sends no second request.
        runTask(store->deleteCatalogEntry(QStringLiteral("inbox-zero")));
        QTRY_COMPARE(gate->waiting(), 1);
        gate->open();
        runTask(std::move(first));
        QCOMPARE(m_service.requests("DELETE", "/v1/admin/catalog/inbox-zero").size(), size_t(1));
        QVERIFY(store->busy().isEmpty());
        // One change when the id is marked busy and one when it is cleared.
        QCOMPARE(busy.count(), 2);
    }

    // Reset empties every value and both texts but leaves a running load's flag raised; an
    // answer to a load from before the reset is not stored.
    void reset() {
        auto store = makeStore();
        runTask(store->loadUsers());
        runTask(store->loadWorkspaceDetail(QStringLiteral("acme")));
        // A failed catalogue load leaves a loadError, which the users load started below clears at
        // its start.
        m_service.script("GET", kCatalog, scriptedAnswer(500, "x", 1));
        runTask(store->loadCatalog());
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse slow;
        slow.body = R"({"users":[]})";
        slow.gate = gate;
        slow.times = 1;
        m_service.script("GET", kUsers, slow);
        auto running = store->loadUsers();
        QTRY_COMPARE(gate->waiting(), 1);

        QSignalSpy users(store.get(), &AdminStore::usersChanged);
        QSignalSpy loadError(store.get(), &Store::loadErrorChanged);
        QSignalSpy actionError(store.get(), &ActionStore::actionErrorChanged);
        // Reset acts at once: the values and the slug are empty on return. usersChanged fires
        // once, and actionError never held a value.
        store->reset();
        QCOMPARE(store->users(), std::nullopt);
        QCOMPARE(store->workspaceDetail(), std::nullopt);
        QCOMPARE(store->workspaceDetailSlug(), std::nullopt);
        QCOMPARE(store->loadError(), std::nullopt);
        QCOMPARE(users.count(), 1);
        QCOMPARE(loadError.count(), 0); // the running load had cleared it already
        QCOMPARE(actionError.count(), 0);
        // The held users load is still running, so its flag stays raised after the reset.
        QVERIFY(store->isLoading());

        gate->open();
        // The load lowers the flag when it finishes, but its empty list, asked for before the
        // reset, is not stored.
        runTask(std::move(running));
        QVERIFY(!store->isLoading());
        QCOMPARE(store->users(), std::nullopt);
    }
    // Leaving the console drops the two long lists, and an answer to a load asked for before
    // is not stored, while the overview stays for the next visit.
    void releaseLongLists() {
        auto store = makeStore();
        runTask(store->loadOverview());
        runTask(store->loadUsers());
        runTask(store->loadWorkspaces());
        auto gate = std::make_shared<dev::Gate>();
        dev::ScriptedResponse slow;
        slow.body = R"({"users":[{"id":"u1","email":"a@b","workspace_count":1}]})";
        slow.gate = gate;
        slow.times = 1;
        m_service.script("GET", kUsers, slow);
        auto running = store->loadUsers();
        QTRY_COMPARE(gate->waiting(), 1);

        QSignalSpy users(store.get(), &AdminStore::usersChanged);
        QSignalSpy workspaces(store.get(), &AdminStore::workspacesChanged);
        // Returns true when there was a list to drop. Users and workspaces each announce the drop
        // once, and the overview is kept.
        QVERIFY(store->releaseLongLists());
        QCOMPARE(store->users(), std::nullopt);
        QCOMPARE(store->workspaces(), std::nullopt);
        QCOMPARE(store->overview()->totals.users, 300);
        QCOMPARE(users.count(), 1);
        QCOMPARE(workspaces.count(), 1);
        QVERIFY(!store->releaseLongLists()); // nothing left to drop

        gate->open();
        // The held answer, one user, arrives after the release and is discarded.
        runTask(std::move(running));
        QCOMPARE(store->users(), std::nullopt);
        runTask(store->loadUsers()); // a load asked for afterwards is stored
        QCOMPARE(store->users()->size(), 300);
    }
};

QTEST_GUILESS_MAIN(TestAdminStore)
#include "tst_adminstore.moc"
