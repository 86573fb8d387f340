/*
 * Tests ProfileStore against a local dev::DevService that answers the profile and
 * administrator-overview requests over HTTP, with replies scripted per test. One APIClient, made
 * once and given a freshly issued access token, serves every store; each test makes its own store.
 * Every test starts with no scripts, an empty request log and the overview scripted to 403, so the
 * administrator probe answers false unless a test scripts it otherwise. Gated replies hold a
 * request open so a test can reset the store, or forget the administrator answer, while a load is
 * still waiting.
 */
#include "stores/workspace/ProfileStore.h"

#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "core/errors/APIError.h"
#include "service/auth/AuthClient.h"
#include "support/ScriptedAnswer.h"
#include "support/MemoryTokenStore.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace quelm;
using quelm::test::runTask;

namespace {

// The profile request that every load() makes; scripting it replaces the service's normal profile
// for that test.
const char* kProfilePath = "/v1/me/profile";
// The administrator probe that load() sends; its status and body decide isSuperAdmin().
const char* kOverviewPath = "/v1/admin/overview";

// A complete overview reply, so the probe reads a 200 with it as a known administrator (true).
const std::string kOverview =
    R"({"totals":{"users":3,"workspaces":2,"memberships":4,"workspaces_with_quelm":1},
"trend":{"users_last_7d":1,"users_last_30d":2,"workspaces_last_7d":0,"workspaces_last_30d":1},
"recent_users":[{"id":"u1","email":"a@example.com","display_name":null}],
"recent_workspaces":[{"id":"w1","slug":"acme","name":"Acme","member_count":2}]})";

using test::scriptedAnswer;

} // namespace

class TestProfileStore : public QObject {
    Q_OBJECT
    dev::DevService m_service;
    // Parented to the test object, like m_api, so Qt deletes both with it.
    AuthClient* m_auth = nullptr;
    APIClient* m_api = nullptr;

    // A fresh store over the shared client.
    std::unique_ptr<ProfileStore> makeStore() { return std::make_unique<ProfileStore>(m_api); }

private slots:
    void initTestCase() {
        QVERIFY(m_service.start() > 0);
        // Set before the clients are built, so their requests go to the local service started just
        // above.
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(m_service.baseUrl()));
        m_auth = new AuthClient(std::make_shared<test::MemoryTokenStore>(), this);
        m_api = new APIClient(m_auth, this);
        m_api->setAccessToken(QString::fromStdString(m_service.issueTokens().first));
    }

    void init() {
        m_service.clearScripts();
        m_service.clearLog();
        // A 403 probe means "not an administrator"; tests that need another answer script over
        // this one.
        m_service.script("GET", kOverviewPath, scriptedAnswer(403, R"({"error":"forbidden"})"));
    }

    void loadsTheSignedInUsersProfile() {
        auto store = makeStore();
        QSignalSpy loading(store.get(), &Store::isLoadingChanged);
        runTask(store->load());
        QVERIFY(store->profile());
        const UserProfile p = *store->profile();
        QVERIFY(p.user);
        QCOMPARE(p.user->email, QStringLiteral("ada@example.com"));
        QVERIFY(p.currentWorkspace);
        QVERIFY(p.currentMembership);
        QCOMPARE(p.currentWorkspace->id, p.currentMembership->workspaceId);
        QVERIFY(!p.memberships.isEmpty());
        QCOMPARE(store->loadError(), std::nullopt);
        QVERIFY(!store->isLoading());
        // One change when loading starts and one when it ends.
        QCOMPARE(loading.count(), 2);
    }

    // Each row is a profile body and whether the store accepts it. "user" may be null or missing,
    // but "memberships", "integrations", "integrations.google_connected" and a membership's "role"
    // are required; any one missing fails the whole decode and leaves no profile.
    void decoding_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("decodes");
        const QString integrations = R"("integrations":{"google_connected":true})";
        const QString membership =
            R"({"workspace_id":"w1","workspace_slug":"acme","workspace_name":"Acme","role":"owner"})";
        QTest::newRow("user null") << R"({"user":null,"memberships":[],)" + integrations + "}" << true;
        QTest::newRow("no user key") << R"({"memberships":[],)" + integrations + "}" << true;
        QTest::newRow("no memberships key") << "{" + integrations + "}" << false;
        QTest::newRow("membership without person id and only owner")
            << R"({"memberships":[)" + membership + "]," + integrations + "}" << true;
        QTest::newRow("memberships, no current workspace or membership")
            << R"({"memberships":[)" + membership + "," + membership + "]," + integrations + "}" << true;
        QTest::newRow("no integrations key") << R"({"memberships":[]})" << false;
        QTest::newRow("integrations without google") << R"({"memberships":[],"integrations":{}})" << false;
        QTest::newRow("membership without role")
            << R"({"memberships":[{"workspace_id":"w1","workspace_slug":"a","workspace_name":"A"}],)" +
                   integrations + "}"
            << false;
    }
    void decoding() {
        QFETCH(QString, body);
        QFETCH(bool, decodes);
        auto store = makeStore();
        m_service.script("GET", kProfilePath, scriptedAnswer(200, body.toStdString()));
        runTask(store->load());
        // A body that decodes sets the profile and no error; one that does not decode sets the
        // error and no profile.
        QCOMPARE(store->profile().has_value(), decodes);
        QCOMPARE(store->loadError().has_value(), !decodes);
        if (decodes) {
            // No row carries a current workspace, and every accepted row has google_connected
            // true.
            QCOMPARE(store->profile()->currentWorkspace.has_value(), false);
            QCOMPARE(store->profile()->integrations.googleConnected, true);
        }
    }

    void failedReloadKeepsTheHeldProfile() {
        auto store = makeStore();
        runTask(store->load());
        QVERIFY(store->profile());
        // The trailing 1 lets this failure answer only one request: the third load below expects
        // success from the service's normal profile.
        m_service.script("GET", kProfilePath, scriptedAnswer(500, "  down for maintenance \n", 1));
        runTask(store->load());
        QVERIFY(store->profile());
        // The body is trimmed before it joins the message: "  down for maintenance \n" becomes
        // "down for maintenance" after "Request failed (HTTP 500): ".
        QCOMPARE(store->loadError(),
                 std::optional<QString>("Request failed (HTTP 500): down for maintenance"));

        QSignalSpy errors(store.get(), &Store::loadErrorChanged);
        runTask(store->load());
        QCOMPARE(store->loadError(), std::nullopt);
        QCOMPARE(errors.count(), 1); // cleared at the start, not set again
    }

    // Only a 403 (false) or a 200 whose body decodes as an overview (true) is a known answer. A
    // 200 that does not decode, a 404, a 500 or an unanswered 401 all leave isSuperAdmin() empty.
    void probe_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<std::optional<bool>>("superAdmin");
        QTest::newRow("403") << 403 << R"({"error":"forbidden"})" << std::optional<bool>(false);
        QTest::newRow("200 with an overview")
            << 200 << QString::fromStdString(kOverview) << std::optional<bool>(true);
        QTest::newRow("200 without an overview") << 200 << R"({"totals":{}})" << std::optional<bool>();
        QTest::newRow("404") << 404 << "not found" << std::optional<bool>();
        QTest::newRow("500") << 500 << "" << std::optional<bool>();
        QTest::newRow("401 with no session to refresh") << 401 << "" << std::optional<bool>();
    }
    void probe() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(std::optional<bool>, superAdmin);
        auto store = makeStore();
        m_service.script("GET", kOverviewPath, scriptedAnswer(status, body.toStdString()));
        runTask(store->load());
        QCOMPARE(store->isSuperAdmin(), superAdmin);
        QVERIFY(store->profile());
        // Whatever the probe answers, the profile loads and loadError stays empty.
        QCOMPARE(store->loadError(), std::nullopt); // the probe reports nothing

        // A known answer is not asked again; an unknown one is.
        m_service.clearLog();
        runTask(store->load());
        // In a boolean context the optional tests for a value, so a known answer of true or false
        // means no second probe, while an empty one is probed again. The profile is fetched on
        // every load.
        QCOMPARE(m_service.requests("GET", kOverviewPath).size(), superAdmin ? size_t(0) : size_t(1));
        QCOMPARE(m_service.requests("GET", kProfilePath).size(), size_t(1));
    }

    void probeAfterFailedProfileAndLoadingUntilItAnswers() {
        auto store = makeStore();
        // Only the first profile request fails with 503; the probe still goes out after it.
        m_service.script("GET", kProfilePath, scriptedAnswer(503, "", 1));
        bool loadingWhenFailed = false;
        size_t probesWhenLoadingEnded = 0;
        // Records how many probes had been sent at the moment loading ends, to show that loading
        // lasts until the probe has answered.
        connect(store.get(), &Store::isLoadingChanged, this, [&] {
            if (!store->isLoading()) {
                probesWhenLoadingEnded = m_service.requests("GET", kOverviewPath).size();
            }
        });
        connect(store.get(), &Store::loadErrorChanged, this, [&] { loadingWhenFailed = store->isLoading(); });
        runTask(store->load());
        QVERIFY(loadingWhenFailed);
        QCOMPARE(probesWhenLoadingEnded, size_t(1));
        // An empty body leaves only "Request failed (HTTP 503)", with no colon and no detail.
        QCOMPARE(store->loadError(), std::optional<QString>("Request failed (HTTP 503)"));
        // The default 403 probe was still answered, though the profile failed.
        QCOMPARE(store->isSuperAdmin(), std::optional<bool>(false));
    }

    void resetNotifications() {
        auto store = makeStore();
        m_service.script("GET", kOverviewPath, scriptedAnswer(200, kOverview));
        runTask(store->load());
        QSignalSpy profile(store.get(), &ProfileStore::profileChanged);
        QSignalSpy loadError(store.get(), &Store::loadErrorChanged);
        QSignalSpy superAdmin(store.get(), &ProfileStore::isSuperAdminChanged);
        store->reset();
        store->reset();
        QVERIFY(!store->profile());
        // reset() emits profileChanged on each call, also when the profile is already empty.
        QCOMPARE(profile.count(), 2);   // always notifies
        QCOMPARE(loadError.count(), 0); // was not set
        // reset() keeps the administrator answer and does not signal it.
        QCOMPARE(store->isSuperAdmin(), std::optional<bool>(true));
        QCOMPARE(superAdmin.count(), 0);
    }

    // A load that was running when the account changed must not fill the emptied store.
    void resetDropsALoadInFlight() {
        auto store = makeStore();
        auto failing = scriptedAnswer(500, "");
        auto held = std::make_shared<dev::Gate>();
        failing.gate = held;
        m_service.script("GET", kProfilePath, failing);
        bool done = false;
        // The store and flag come in as parameters, not captures: parameters are copied into the
        // coroutine frame, while captures live in the lambda object, which is a temporary gone at
        // the end of this statement.
        auto running = [](ProfileStore* s, bool* d) -> QCoro::Task<void> {
            co_await s->load();
            *d = true;
        }(store.get(), &done);
        // The gate holds the profile request, so the load is known to be waiting when reset()
        // runs.
        QTRY_COMPARE(held->waiting(), 1);
        store->reset();
        // reset() does not end the running load's loading state; that ends only when the load
        // finishes below.
        QVERIFY(store->isLoading());
        held->open();
        QTRY_VERIFY(done);
        // The 500 that arrives after the reset sets no error and fills no profile.
        QCOMPARE(store->loadError(), std::nullopt);
        QVERIFY(!store->profile());
        QVERIFY(!store->isLoading());
    }

    void forgottenAdministratorAnswerIsNotRestoredByAProbeInFlight() {
        auto store = makeStore();
        auto overview = scriptedAnswer(200, kOverview);
        auto held = std::make_shared<dev::Gate>();
        overview.gate = held;
        m_service.script("GET", kOverviewPath, overview);
        bool done = false;
        // Parameters rather than captures, for the same coroutine-lifetime reason as in
        // resetDropsALoadInFlight.
        auto running = [](ProfileStore* s, bool* d) -> QCoro::Task<void> {
            co_await s->load();
            *d = true;
        }(store.get(), &done);
        QTRY_COMPARE(held->waiting(), 1);
        // Forgets the administrator answer while the probe's 200 reply is held at the gate.
        store->clearSuperAdmin();
        held->open();
        QTRY_VERIFY(done);
        // The probe's late true is dropped, so the answer stays unknown.
        QCOMPARE(store->isSuperAdmin(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
