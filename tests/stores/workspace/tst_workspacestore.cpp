/*
 * Tests WorkspaceStore against the shared dev service harness, which is reset before every test
 * and starts from its demo data: the acme workspace with 8 members and 3 invitations, and
 * side-project, where the viewer is a plain member. Loaded details, member lists, invitation lists
 * and audit logs are kept per slug, so the tests check that one slug's values never answer for
 * another's. Load failures land in loadError, while invite and member actions report in
 * actionError, return whether they succeeded and reload the lists only after they succeed.
 * Scripted answers and gates inject failures or hold a request open while the store is reset.
 */
#include "stores/workspace/WorkspaceStore.h"

#include "support/AppStateHarness.h"
#include "service/APIClient.h"
#include "service/auth/AuthClient.h"
#include "support/MemoryTokenStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace quelm;
using namespace quelm::test;

namespace {

// An empty optional gives an empty list, so a size check on a list that never loaded reads 0
// instead of failing.
QStringList memberIds(const std::optional<QList<WorkspaceMember>>& members) {
    QStringList ids;
    for (const WorkspaceMember& m : members.value_or(QList<WorkspaceMember>())) {
        ids.append(m.userId);
    }
    return ids;
}

// Collects the logged targets for a method that start with prefix; rfind(prefix, 0) == 0 is a
// starts-with test.
QStringList targets(const std::string& method, const std::string& prefix) {
    QStringList out;
    for (const dev::LoggedRequest& r : devService().requests()) {
        if (r.method == method && r.target.rfind(prefix, 0) == 0) {
            out.append(QString::fromStdString(r.target));
        }
    }
    return out;
}

// The viewer in the demo's second workspace is a plain member.
void signInAs(const char* userId) {
    // Changes the user the service treats as signed in, for the requests that follow.
    devService().withState([userId](dev::DevState& s) { s.me.insert("user_id", userId); });
}

} // namespace

class TestWorkspaceStore : public QObject {
    Q_OBJECT
    APIClient* m_api = nullptr;

    std::unique_ptr<WorkspaceStore> makeStore() { return std::make_unique<WorkspaceStore>(m_api); }

private slots:
    void initTestCase() {
        // Starts the shared service before the clients are built.
        devService();
        auto* auth = new AuthClient(std::make_shared<MemoryTokenStore>(), this);
        m_api = new APIClient(auth, this);
    }

    void init() {
        resetService();
        // A new access token after each reset of the service, so every test starts signed in.
        m_api->setAccessToken(QString::fromStdString(devService().issueTokens().first));
    }

    void loadsTheWorkspaceUnderItsSlug() {
        auto store = makeStore();
        QSignalSpy loading(store.get(), &Store::isLoadingChanged);
        // The detail is stored under the slug it was loaded with; the other demo workspace stays
        // empty.
        runTask(store->load("acme"));
        QVERIFY(store->detail("acme"));
        QCOMPARE(store->detail("acme")->workspace.name, QStringLiteral("Acme"));
        QCOMPARE(store->detail("acme")->membership.role, QStringLiteral("owner"));
        QCOMPARE(store->detail("acme")->memberCount, qint64(8));
        QCOMPARE(store->detail("side-project"), std::nullopt);
        // One change when loading starts and one when it ends.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(store->loadError(), std::nullopt);
    }

    // One workspace's values never answer for another's slug, also while the other loads.
    void valuesOfOneWorkspaceNeverShowUnderAnother() {
        auto store = makeStore();
        runTask(store->loadMembers("acme"));
        QVERIFY(store->members("acme"));
        QCOMPARE(store->members("side-project"), std::nullopt);
        QCOMPARE(store->invites("side-project"), std::nullopt);

        // Only side-project's members fail; acme's scripts stay as they were.
        devService().script("GET", "/v1/workspaces/side-project/members", plainAnswer(500, "down"));
        runTask(store->loadMembers("side-project"));
        QCOMPARE(store->members("side-project"), std::nullopt);
        QVERIFY(store->loadError()->startsWith("Request failed (HTTP 500"));
        // The first workspace's lists are still held for it.
        QCOMPARE(memberIds(store->members("acme")).size(), 8);
    }

    void requestsFollowTheSlug_data() {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("encoded");
        // The slug is percent-encoded as one path segment: "my team" becomes "my%20team", and
        // "a/b" becomes "a%2Fb", so the slash does not start a new segment.
        QTest::newRow("plain") << "acme"
                               << "acme";
        QTest::newRow("space") << "my team"
                               << "my%20team";
        QTest::newRow("slash stays inside its segment") << "a/b"
                                                        << "a%2Fb";
    }

    void requestsFollowTheSlug() {
        QFETCH(QString, slug);
        QFETCH(QString, encoded);
        auto store = makeStore();
        runTask(store->load(slug));
        runTask(store->loadMembers(slug));
        runTask(store->loadAudit(slug));
        const QString base = "/v1/workspaces/" + encoded;
        // The members and the invitations go out together, in no fixed order.
        QStringList sent = targets("GET", "/v1/workspaces/");
        // Both lists are sorted, since only the set of targets is fixed: detail, members,
        // invitations and the audit with limit=100.
        sent.sort();
        QStringList expected{base, base + "/audit?limit=100", base + "/invites", base + "/members"};
        expected.sort();
        QCOMPARE(sent, expected);
    }

    void membersAndInvitationsLoadTogether() {
        auto store = makeStore();
        // loadMembers also fetches the invitations, so both lists are filled by one call.
        runTask(store->loadMembers("acme"));
        QCOMPARE(memberIds(store->members("acme")).first(), QStringLiteral("usr_1"));
        QVERIFY(store->invites("acme"));
        QCOMPARE(store->invites("acme")->size(), 3);
    }

    // A plain member may not see the invitations: the members show, with no message.
    void refusedInvitationsAreSilent() {
        auto store = makeStore();
        // The invitations are refused for a plain member, yet the refusal sets no loadError and
        // the member list still loads.
        runTask(store->loadMembers("side-project"));
        QCOMPARE(memberIds(store->members("side-project")).size(), 4);
        QCOMPARE(store->invites("side-project"), std::nullopt);
        QCOMPARE(store->loadError(), std::nullopt);
        QVERIFY(!store->isLoading());
    }

    void failedMembersKeepWhatWasHeld() {
        auto store = makeStore();
        runTask(store->loadMembers("acme"));
        devService().script("GET", "/v1/workspaces/acme/members", plainAnswer(503, "busy"));
        QSignalSpy members(store.get(), &WorkspaceStore::membersChanged);
        QSignalSpy invites(store.get(), &WorkspaceStore::invitesChanged);
        runTask(store->loadMembers("acme"));
        // A failed reload emits no change signals and keeps both lists that were already held.
        QCOMPARE(members.count(), 0);
        QCOMPARE(invites.count(), 0);
        QCOMPARE(store->members("acme")->size(), 8);
        QCOMPARE(store->invites("acme")->size(), 3);
        QVERIFY(store->loadError()->contains("503"));
        QVERIFY(!store->isLoading());
    }

    void auditAsksForAHundred() {
        auto store = makeStore();
        runTask(store->loadAudit("acme"));
        // The limit of 100 in the request gives exactly 100 entries, as long as the service holds
        // at least that many.
        QCOMPARE(store->audit("acme")->size(), 100);
        // Newest first, as the service keeps it.
        QVERIFY(store->audit("acme")->first().id > store->audit("acme")->last().id);
    }

    void refusedAuditIsALoadError() {
        auto store = makeStore();
        // Unlike the invitations, a refused audit is reported as a loadError.
        runTask(store->loadAudit("side-project"));
        QCOMPARE(store->audit("side-project"), std::nullopt);
        QVERIFY(store->loadError()->startsWith("Request failed (HTTP 403"));
    }

    void inviteReloadsTheLists() {
        auto store = makeStore();
        runTask(store->loadMembers("acme"));
        devService().clearLog();
        QVERIFY(runTask(store->invite("acme", "new@example.com", "admin")));
        const auto posts = devService().requests("POST", "/v1/workspaces/acme/invites");
        QCOMPARE(posts.size(), size_t(1));
        // The body is the encoded CreateInviteRequest: the address and role as given.
        QCOMPARE(posts.front().body, std::string(R"({"email":"new@example.com","role":"admin"})"));
        // The reload after the invitation brings the count from 3 to 4, with the new address last.
        QCOMPARE(store->invites("acme")->size(), 4);
        QCOMPARE(store->invites("acme")->last().email, QStringLiteral("new@example.com"));
        QCOMPARE(store->actionError(), std::nullopt);
    }

    // The service took the invitation whenever it answered 2xx, whatever the body holds.
    void anySuccessfulAnswerIsASuccess_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("without failed")
            << 200 << QByteArray(R"({"invited":[{"email":"a@x","invite_id":"i"}]})");
        // "{}" and an empty 204 body are not valid invite results, so invite() must not require
        // the body to decode in order to succeed.
        QTest::newRow("empty object") << 201 << QByteArray("{}");
        QTest::newRow("no content") << 204 << QByteArray();
    }

    void anySuccessfulAnswerIsASuccess() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto store = makeStore();
        devService().script("POST", "/v1/workspaces/acme/invites",
                            plainAnswer(status, body.toStdString(), 1));
        QVERIFY(runTask(store->invite("acme", "a@x", "member")));
        QCOMPARE(store->actionError(), std::nullopt);
        // A success is followed by exactly one reload of the members.
        QCOMPARE(devService().requests("GET", "/v1/workspaces/acme/members").size(), size_t(1));
    }

    // A 2xx answer that lists the address among the failed ones is no invitation: the store says
    // which address could not be invited and why.
    void inviteListedAsFailed_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Each failed entry becomes "Could not invite <email>: <reason>", with ": <reason>" left
        // out when the reason is empty, and the entries are joined by newlines: a@x with "" and
        // b@x with "x" give "Could not invite a@x\nCould not invite b@x: x".
        QTest::newRow("both lists")
            << QByteArray(R"({"invited":[],"failed":[{"email":"a@x","reason":"already a member"}]})")
            << "Could not invite a@x: already a member";
        QTest::newRow("failed list only")
            << QByteArray(R"({"failed":[{"email":"a@x","reason":"invalid email"}]})")
            << "Could not invite a@x: invalid email";
        QTest::newRow("two addresses, reason empty")
            << QByteArray(
                   R"({"invited":[],"failed":[{"email":"a@x","reason":""},{"email":"b@x","reason":"x"}]})")
            << "Could not invite a@x\nCould not invite b@x: x";
    }

    void inviteListedAsFailed() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        auto store = makeStore();
        devService().script("POST", "/v1/workspaces/acme/invites", plainAnswer(200, body.toStdString(), 1));
        // Though the status is 200, a failed entry makes invite() return false.
        QVERIFY(!runTask(store->invite("acme", "a@x", "member")));
        QCOMPARE(store->actionError(), std::optional<QString>(error));
    }

    void refusedInviteIsAnActionError() {
        signInAs("usr_3"); // a plain member of acme
        auto store = makeStore();
        runTask(store->loadMembers("acme"));
        devService().clearLog();
        QSignalSpy loading(store.get(), &Store::isLoadingChanged);
        QVERIFY(!runTask(store->invite("acme", "a@example.com", "member")));
        QVERIFY(store->actionError()->startsWith("Request failed (HTTP 403"));
        QCOMPARE(store->loadError(), std::nullopt);
        // A refused action never touches the loading state and sends no reload.
        QCOMPARE(loading.count(), 0);
        QVERIFY(devService().requests("GET", "/v1/workspaces/acme/members").empty());
    }

    void inviteThatSucceedsButReloadFails() {
        auto store = makeStore();
        devService().script("GET", "/v1/workspaces/acme/members", plainAnswer(500, "down"));
        QVERIFY(runTask(store->invite("acme", "a@example.com", "member")));
        QCOMPARE(store->actionError(), std::nullopt);
        // The invitation itself succeeded, so the failed reload is reported as a loadError, not an
        // actionError.
        QVERIFY(store->loadError()->contains("500"));
    }

    void memberActionsChangeTheServiceAndReload() {
        auto store = makeStore();
        runTask(store->loadMembers("acme"));

        QVERIFY(runTask(store->setMemberRole("acme", "usr_3", "admin")));
        // The user id and "/role" are path segments, and the body holds the role alone.
        const auto patches = devService().requests("PATCH", "/v1/workspaces/acme/members/usr_3/role");
        QCOMPARE(patches.size(), size_t(1));
        QCOMPARE(patches.front().body, std::string(R"({"role":"admin"})"));
        QCOMPARE(store->members("acme")->at(2).role, QStringLiteral("admin"));

        QVERIFY(runTask(store->removeMember("acme", "usr_4")));
        QVERIFY(!memberIds(store->members("acme")).contains("usr_4"));

        // Revoking one of the three demo invitations leaves two after the reload.
        QVERIFY(runTask(store->revokeInvite("acme", "inv_2")));
        QCOMPARE(store->invites("acme")->size(), 2);
        QCOMPARE(store->actionError(), std::nullopt);
    }

    void failedMemberActionReloadsNothing() {
        auto store = makeStore();
        runTask(store->loadMembers("acme"));
        devService().clearLog();
        // The owner's role is not the service's to change here.
        QVERIFY(!runTask(store->setMemberRole("acme", "usr_1", "member")));
        QVERIFY(store->actionError()->startsWith("Request failed (HTTP 403"));
        // No reload follows a failed action.
        QVERIFY(devService().requests("GET", "/v1/workspaces/acme/members").empty());
        // The next action clears the text when it starts.
        QSignalSpy error(store.get(), &ActionStore::actionErrorChanged);
        QVERIFY(runTask(store->removeMember("acme", "usr_3")));
        QCOMPARE(store->actionError(), std::nullopt);
        // A single signal, for clearing the old text at the start; the success sets nothing after
        // it.
        QCOMPARE(error.count(), 1);
    }

    // A load that began before the reset writes nothing into the emptied store.
    void resetDropsLoadsInFlight() {
        auto store = makeStore();
        auto gate = std::make_shared<dev::Gate>();
        // Held by the gate and answered once; the name "Old" would show if the late reply were
        // stored.
        dev::ScriptedResponse held = plainAnswer(200, R"({"workspace":{"id":"w","slug":"acme","name":"Old"},
            "membership":{"workspace_id":"w","user_id":"u","role":"owner"},"member_count":1})",
                                                 1);
        held.gate = gate;
        devService().script("GET", "/v1/workspaces/acme", held);
        Started started = start(store->load("acme"));
        // Waits until the request has reached the service, so the reset happens while the load is
        // still waiting.
        QTRY_COMPARE(devService().requests("GET", "/v1/workspaces/acme").size(), size_t(1));
        QSignalSpy detail(store.get(), &WorkspaceStore::detailChanged);
        store->reset();
        // reset() empties the details and signals once.
        QCOMPARE(detail.count(), 1);
        gate->open();
        QTRY_VERIFY(started.isDone());
        QCOMPARE(store->detail("acme"), std::nullopt);
        // The late reply adds no detail and no further signal, and loading still ends.
        QCOMPARE(detail.count(), 1);
        QVERIFY(!store->isLoading());
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceStore)
#include "tst_workspacestore.moc"
