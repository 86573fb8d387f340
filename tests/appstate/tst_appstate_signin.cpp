// The application state's fields and the sign-in lifecycle: bootstrap, browser sign-in,
// "Try again", sign-out, workspace switch.

#include "support/AppStateHarness.h"

#include "appstate/SessionWorkflows.h"

#include "stores/admin/AdminStore.h"
#include "conversation/ChatStream.h"
#include "stores/agentsettings/MarketplaceStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "support/TestBrowser.h"
#include "stores/workspace/ProfileStore.h"
#include "stores/workspace/WorkspaceStore.h"

#include <QSignalSpy>

using namespace quelm;
using namespace quelm::test;

namespace {

using Kind = AuthStatus::Kind;

// Builds a Workspace from the id alone: in field order the id, the id with "-slug" appended, the
// id upper-cased, and the role. For example, workspace("w2", "admin") gives w2, w2-slug, W2 and
// admin, so rows only spell out the id and the role.
Workspace workspace(const QString& id, const QString& role) {
    return Workspace{id, id + QStringLiteral("-slug"), id.toUpper(), role};
}

// The user id is always "usr_1", which other tests compare against. The other three fields pass
// through as given, and an empty optional stays empty. That is how the data rows leave isAdmin
// unset to reach the role-based result.
Me makeMe(std::optional<QString> workspaceId, QList<Workspace> workspaces, std::optional<bool> isAdmin) {
    Me me;
    me.userId = QStringLiteral("usr_1");
    me.workspaceId = std::move(workspaceId);
    me.workspaces = std::move(workspaces);
    me.isAdmin = isAdmin;
    return me;
}

// Switches the way the profile screen does, and waits for the switch to end.
std::optional<QString> switchTo(AppState& state, const QString& workspaceId) {
    // The spy is attached before the switch starts, so an emission made during
    // startSwitchWorkspace itself is still counted.
    QSignalSpy finished(state.workflows(), &SessionActions::workspaceSwitchFinished);
    state.workflows()->startSwitchWorkspace(workspaceId);
    // Returns text instead of failing here, so the caller's QCOMPARE against std::nullopt prints
    // this reason when the switch hangs past 30 seconds.
    if (!finished.wait(30000)) {
        return QStringLiteral("the switch did not end");
    }
    // The second argument of the first emission is the switch's optional error: nullopt means it
    // succeeded, and otherwise it holds the message, as failedSwitchChangesNothing expects.
    return finished.first().at(1).value<std::optional<QString>>();
}

} // namespace

// Every test builds its own Session and state from the harness, so no AppState outlives a test
// function; only the service is shared between tests.
class TestAppStateSignIn : public QObject {
    Q_OBJECT
private slots:
    // devService() is first reached here, once, before any test function runs.
    void initTestCase() { devService(); }
    // Qt Test calls init before each function and before each data row. Tests such as freshState
    // and bootstrapWithoutStoredToken expect an empty request log, so the service is reset every
    // time.
    void init() { resetService(); }

    // Checks the state right after makeState with no call made: every field holds its empty or
    // starting value, and bootstrap has not begun, only the Bootstrapping status.
    void freshState() {
        Session session;
        auto state = session.makeState();
        QCOMPARE(state->session()->authStatus().kind, Kind::Bootstrapping);
        QVERIFY(state->messages().isEmpty());
        QVERIFY(state->inputDraft().isEmpty());
        QVERIFY(!state->conversations());
        QVERIFY(!state->conversationID());
        // Both focus values are counters starting at zero; notificationRules shows two
        // requestInputFocus calls giving 2.
        QCOMPARE(state->focusInputRequest(), 0);
        QCOMPARE(state->focusHistorySearchRequest(), 0);
        QCOMPARE(state->selectedSection(), AppState::Section::Chat);
        QVERIFY(!state->session()->didBootstrap());
        QVERIFY(!state->streamTask());
        QVERIFY(!state->session()->isAdmin());
        QVERIFY(!state->session()->currentWorkspace());
        QVERIFY(!state->api()->accessToken());
        // These are pointer comparisons: the api uses the state's own auth client, and chat and
        // every store hold that same api object. A token set on it therefore reaches all of them
        // at once.
        QCOMPARE(state->api()->auth(), state->auth());
        QCOMPARE(state->chat()->api(), state->api());
        QCOMPARE(state->quelmSettings()->api(), state->api());
        QCOMPARE(state->marketplace()->api(), state->api());
        QCOMPARE(state->workspace()->api(), state->api());
        QCOMPARE(state->admin()->api(), state->api());
        QCOMPARE(state->profile()->api(), state->api());
        // The five stores are checked through their common Store base: none is loading and none
        // carries an error before anything is asked.
        for (Store* store : QList<Store*>{state->quelmSettings(), state->marketplace(), state->workspace(),
                                          state->admin(), state->profile()}) {
            QVERIFY(!store->isLoading());
            QVERIFY(!store->loadError());
        }
        QVERIFY(!state->profile()->isSuperAdmin());
        // Nothing was read or asked during construction.
        QCOMPARE(session.tokens->reads, 0);
        QVERIFY(devService().requests().empty());
    }

    // Section(i) must map to names[i], so the enum order is part of the contract: Section(0) is
    // "chat" and Section(6) is "admin". Reordering the enum breaks this test and changes the
    // stored raw values.
    void sectionRawValues() {
        const QStringList names{"chat",    "quelmSettings", "integrations", "marketplace",
                                "profile", "workspace",     "admin"};
        for (int i = 0; i < names.size(); ++i) {
            const auto section = AppState::Section(i);
            QCOMPARE(AppState::rawValue(section), names[i]);
            QCOMPARE(AppState::sectionFromRawValue(names[i]), std::optional(section));
        }
        // The lookup is case-sensitive: "Chat" is not "chat", so it gives nullopt instead of the
        // Chat section.
        QCOMPARE(AppState::sectionFromRawValue("Chat"), std::nullopt);
    }

    // Setters emit only when the value changes. newConversation and requestInputFocus emit on
    // every call, even when nothing visible changes.
    void notificationRules() {
        Session session;
        auto state = session.makeState();
        QSignalSpy draft(state.get(), &AppState::inputDraftChanged);
        QSignalSpy section(state.get(), &AppState::selectedSectionChanged);
        QSignalSpy messages(state.get(), &AppState::messagesChanged);
        QSignalSpy reset(state->transcript(), &QAbstractItemModel::modelReset);
        QSignalSpy focus(state.get(), &AppState::focusInputRequestChanged);
        QSignalSpy id(state.get(), &AppState::conversationIDChanged);

        // Setting the same draft twice emits once: the second call finds the value unchanged.
        state->setInputDraft("a");
        state->setInputDraft("a");
        QCOMPARE(draft.count(), 1);
        state->setSelectedSection(AppState::Section::Profile);
        state->setSelectedSection(AppState::Section::Profile);
        QCOMPARE(section.count(), 1);
        // A new chat writes the same empty transcript and absent id again.
        state->newConversation();
        state->newConversation();
        QCOMPARE(messages.count(), 2);
        QCOMPARE(reset.count(), 2);
        // Unlike the transcript, the id signal fires only on a real change. The id was absent
        // before both calls and stays absent, so the count is 0 while messages and modelReset
        // reach 2.
        QCOMPARE(id.count(), 0);
        // Each focus request raises the counter and emits, so a view reacts to a repeated request
        // even though nothing else changed.
        state->requestInputFocus();
        state->requestInputFocus();
        QCOMPARE(focus.count(), 2);
        QCOMPARE(state->focusInputRequest(), 2);
    }

    // The rows pin two rules. An explicit isAdmin field decides regardless of role; without it, a
    // role of exactly "owner" or "admin" in the current workspace makes the user admin. The
    // current workspace is the first entry whose id equals workspaceId.
    void adminAndCurrentWorkspace_data() {
        QTest::addColumn<std::optional<QString>>("workspaceId");
        QTest::addColumn<QList<Workspace>>("workspaces");
        QTest::addColumn<std::optional<bool>>("isAdminField");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("currentRole"); // empty: no current workspace

        const QList<Workspace> two{workspace("w1", "owner"), workspace("w2", "admin")};
        // The field is explicitly false and the role is "owner", so the result is false: the field
        // wins over the role.
        QTest::newRow("explicit false beats owner")
            << std::optional<QString>("w1") << two << std::optional<bool>(false) << false << "owner";
        QTest::newRow("explicit true")
            << std::optional<QString>("w1") << two << std::optional<bool>(true) << true << "owner";
        QTest::newRow("admin role") << std::optional<QString>("w2") << two << std::optional<bool>() << true
                                    << "admin";
        QTest::newRow("owner role") << std::optional<QString>("w1") << two << std::optional<bool>() << true
                                    << "owner";
        // The role comparison is case-sensitive: "Admin" does not count as admin, although it is
        // still reported as the current role.
        QTest::newRow("role in other case")
            << std::optional<QString>("w1") << QList<Workspace>{workspace("w1", "Admin")}
            << std::optional<bool>() << false << "Admin";
        QTest::newRow("member role") << std::optional<QString>("w1")
                                     << QList<Workspace>{workspace("w1", "member")} << std::optional<bool>()
                                     << false << "member";
        // "w9" matches no entry, so there is no current workspace. With no explicit field, the
        // user is not admin either.
        QTest::newRow("unknown workspace id")
            << std::optional<QString>("w9") << two << std::optional<bool>() << false << "";
        QTest::newRow("no workspace id")
            << std::optional<QString>() << two << std::optional<bool>() << false << "";
        // Two entries share id "w1". The first one, "member", is taken, so the later "owner" never
        // makes the user admin.
        QTest::newRow("first of two with the same id")
            << std::optional<QString>("w1")
            << QList<Workspace>{workspace("w1", "member"), workspace("w1", "owner")} << std::optional<bool>()
            << false << "member";
    }
    // setLoggedIn emits authStatusChanged exactly once. Admin status and the current workspace are
    // derived from the given Me, and signOut clears both whatever the row.
    void adminAndCurrentWorkspace() {
        QFETCH(std::optional<QString>, workspaceId);
        QFETCH(QList<Workspace>, workspaces);
        QFETCH(std::optional<bool>, isAdminField);
        QFETCH(bool, isAdmin);
        QFETCH(QString, currentRole);

        Session session;
        auto state = session.makeState();
        QSignalSpy status(state->session(), &SessionStatus::authStatusChanged);
        state->session()->setLoggedIn(makeMe(workspaceId, workspaces, isAdminField));
        QCOMPARE(status.count(), 1);
        QCOMPARE(state->session()->isAdmin(), isAdmin);
        QCOMPARE(state->session()->currentWorkspace().has_value(), !currentRole.isEmpty());
        if (!currentRole.isEmpty()) {
            QCOMPARE(state->session()->currentWorkspace()->role, currentRole);
        }
        // After signing out, neither value survives from the row's user, even in rows where the
        // user was admin.
        runTask(state->session()->signOut());
        QVERIFY(!state->session()->isAdmin());
        QVERIFY(!state->session()->currentWorkspace());
    }

    // A second bootstrap while the first is still running returns at once. didBootstrap is already
    // true before the first one finishes, so the service sees one refresh and one sign-in, not
    // two.
    void bootstrapRunsOnce() {
        Session session;
        session.storeSession();
        auto state = session.makeState();
        auto first = start(state->session()->bootstrap(CancelToken()));
        auto second = start(state->session()->bootstrap(CancelToken()));
        // start() begins a task without waiting for it. The second call being done immediately
        // shows it did no work of its own.
        QVERIFY(second.isDone()); // returned at once
        QVERIFY(state->session()->didBootstrap());
        QTRY_VERIFY(first.isDone());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QCOMPARE(state->session()->authStatus().me->userId, QStringLiteral("usr_1"));
        QCOMPARE(session.tokens->reads, 2); // bootstrap's own look, and the refresh's
        // Exactly one token refresh reached the service, which proves the second bootstrap did not
        // refresh again.
        QCOMPARE(devService().requests("POST", "/auth/oauth2/token").size(), size_t(1));
        QVERIFY(state->api()->accessToken());
        // A successful bootstrap also loads the conversation list, and the list is non-empty for
        // the service's default user.
        QVERIFY(state->conversations());
        QVERIFY(!state->conversations()->isEmpty());
        // Neither success nor failure starts anything else.
        QVERIFY(devService().requests("GET", "/v1/me/profile").empty());
    }

    // With no stored token the bootstrap makes no request and ends LoggedOut. The cache, written
    // here without a user id, is still shown.
    void bootstrapWithoutStoredToken() {
        Session session;
        session.writeCache(QStringLiteral("c1"), {{"user", "hi"}, {"assistant", "hello"}});
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        // The copy on disk is read on a worker and may come after the bootstrap.
        QTRY_COMPARE(transcript(*state), QStringList({"user: hi", "assistant: hello"}));
        QCOMPARE(state->conversationID(), std::optional<QString>("c1"));
        // No token means nothing to refresh or verify, so the service sees no request at all.
        QVERIFY(devService().requests().empty());
    }

    // Only a refused session is thrown away; a failing network or service keeps it.
    void bootstrapFailures_data() {
        // Each row scripts one answer for the given method and path. drop cuts the connection
        // instead of answering. kind is the expected AuthStatus::Kind stored as an int.
        // sessionKept says whether token and cache survive. An empty message is not checked.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sessionKept");
        QTest::addColumn<QString>("message");

        // A 400 from the token endpoint, or a 401 from /v1/me, is a refusal: the user ends
        // LoggedOut and the token and cache are removed.
        QTest::newRow("refresh refused") << "POST"
                                         << "/auth/oauth2/token" << 400 << R"({"error":"invalid_grant"})"
                                         << false << int(Kind::LoggedOut) << false << "";
        QTest::newRow("identity refused") << "GET"
                                          << "/v1/me" << 401 << R"({"error":"unauthorized"})" << false
                                          << int(Kind::LoggedOut) << false << "";
        // A 500 is not a refusal: the status becomes Error and the session stays for a retry. Here
        // the body is placed after "Server error: " in the message.
        QTest::newRow("token endpoint down") << "POST"
                                             << "/auth/oauth2/token" << 500 << "boom" << false
                                             << int(Kind::Error) << true << "Server error: boom";
        QTest::newRow("identity answers 500")
            << "GET"
            << "/v1/me" << 500 << "<html>oops</html>" << false << int(Kind::Error) << true << "";
        // The scripted status is 200, but the dropped connection decides: the outcome is Error
        // with the session kept, the same as an outage.
        QTest::newRow("connection lost")
            << "POST"
            << "/auth/oauth2/token" << 200 << "" << true << int(Kind::Error) << true << "";
    }
    void bootstrapFailures() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, drop);
        QFETCH(int, kind);
        QFETCH(bool, sessionKept);
        QFETCH(QString, message);

        Session session;
        session.storeSession();
        // The cache belongs to usr_1, the user the service reports, so only the failure itself can
        // remove it.
        session.writeCache(QStringLiteral("c1"), {{"user", "hi"}}, QStringLiteral("usr_1"));
        auto response = plainAnswer(status, body.toStdString());
        response.dropConnection = drop;
        devService().script(method.toStdString(), path.toStdString(), response);

        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        // Kinds are compared as ints because the data column stores the enum as int.
        QCOMPARE(int(state->session()->authStatus().kind), kind);
        QCOMPARE(session.storedToken().has_value(), sessionKept);
        QCOMPARE(session.hasCache(), sessionKept);
        // The cached conversation of one message is shown only when the session is kept. QTRY
        // waits because the cache read may end after the bootstrap.
        QTRY_COMPARE(state->messages().size(), sessionKept ? 1 : 0);
        QCOMPARE(state->conversationID().has_value(), sessionKept);
        QVERIFY(state->session()->didBootstrap());
        // Any Error status carries a message, even in rows that do not fix its wording.
        if (kind == int(Kind::Error)) {
            QVERIFY(!state->session()->authStatus().message.isEmpty());
        }
        if (!message.isEmpty()) {
            QCOMPARE(state->session()->authStatus().message, message);
        }
        // Only the refused identity row gets here. Its refresh succeeded, so there is a fresh
        // token to revoke; when the refresh itself was refused, nothing new was issued.
        if (path == "/v1/me" && !sessionKept) {
            // The refreshed token was revoked before it was deleted.
            const auto revoked = devService().withState([](dev::DevState& s) { return s.revokedTokens; });
            QCOMPARE(revoked.size(), size_t(1));
        }
    }

    // A start whose token was refused ends its own session only: a token another instance
    // stored meanwhile is neither revoked nor deleted.
    void failedStartLeavesAnotherInstancesToken() {
        // While this start throws away its refused token, another instance stores new tokens right
        // after the removal. The test proves the removal and revocation only touch the token this
        // start held.
        Session session;
        session.storeSession();
        devService().script("POST", "/auth/oauth2/token", plainAnswer(400, R"({"error":"invalid_grant"})"));
        std::string theirs;
        // The hook runs after the store removes the value. It stores the second element of
        // issueTokens() under the refresh-token account, as another instance would.
        session.tokens->afterRemove = [&] {
            theirs = devService().issueTokens().second;
            session.tokens->setValue(AuthClient::refreshTokenAccount(), QString::fromStdString(theirs));
        };
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QVERIFY(!theirs.empty());
        QCOMPARE(session.storedToken(), std::optional<QString>(QString::fromStdString(theirs)));
        const auto revoked = devService().withState([](dev::DevState& s) { return s.revokedTokens; });
        // The other instance's token is absent from the revoked list, and it stays stored.
        QVERIFY(std::find(revoked.begin(), revoked.end(), theirs) == revoked.end());
    }

    // The identity request stalls once, and the bootstrap is cancelled mid-request. Nothing is
    // decided: the status stays Bootstrapping and didBootstrap stays false. That is why a second
    // bootstrap runs fully here instead of returning at once as in bootstrapRunsOnce.
    void cancelledBootstrapKeepsTheSessionAndRunsAgain() {
        Session session;
        session.storeSession();
        session.writeCache(QStringLiteral("c1"), {{"user", "hi"}}, QStringLiteral("usr_1"));
        auto slow = plainAnswer(200, "");
        slow.stall = true;
        // Only the first /v1/me stalls, so the rerun below gets a normal answer.
        slow.times = 1;
        devService().script("GET", "/v1/me", slow);

        auto state = session.makeState();
        CancelToken cancel;
        auto running = start(state->session()->bootstrap(cancel));
        // Waits until the request has reached the service, so the cancel lands while the bootstrap
        // is waiting on it.
        QTRY_COMPARE(devService().requests("GET", "/v1/me").size(), size_t(1));
        cancel.cancel(); // the window closed
        QTRY_VERIFY(running.isDone());
        QCOMPARE(state->session()->authStatus().kind, Kind::Bootstrapping);
        QVERIFY(!state->session()->didBootstrap());
        // A cancel keeps both the token and the cache, and revokes nothing, since no answer
        // refused the session.
        QVERIFY(session.storedToken());
        QVERIFY(session.hasCache());
        QVERIFY(devService().withState([](dev::DevState& s) { return s.revokedTokens.empty(); }));

        runTask(state->session()->bootstrap(CancelToken()));
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QCOMPARE(transcript(*state), QStringList({"user: hi"}));
    }

    // After a start that failed with Error, retrySignIn retries the stored session: it ends
    // LoggedIn without opening the browser.
    void tryAgainAfterAFailedStartRetriesTheStoredSession() {
        Session session;
        session.storeSession();
        devService().script("POST", "/auth/oauth2/token", plainAnswer(503, "busy", 1));
        TestBrowser browser;
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        QCOMPARE(state->session()->authStatus().kind, Kind::Error);

        runTask(state->session()->retrySignIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QVERIFY(browser.openedUrls().isEmpty());
    }

    // No token is stored, so the bootstrap makes no request and ends LoggedOut. The scripted 500
    // is then met by the browser sign-in's identity check. Try again repeats the browser step,
    // giving two opened URLs.
    void tryAgainAfterAFailedBrowserSignInRunsTheBrowserAgain() {
        Session session;
        TestBrowser browser;
        devService().script("GET", "/v1/me", plainAnswer(500, "<html>oops</html>", 1));
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::Error);
        QVERIFY(!state->session()->authStatus().message.isEmpty());

        runTask(state->session()->retrySignIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QCOMPARE(browser.openedUrls().size(), 2);
    }

    // The status passes through Authenticating to LoggedIn with exactly two emissions. The cached
    // conversation belongs to usr_1, the user who signs in, so it stays.
    void signIn() {
        Session session;
        session.writeCache(QStringLiteral("c1"), {{"user", "hi"}}, QStringLiteral("usr_1"));
        TestBrowser browser;
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        // Kinds are collected as ints to compare against a plain QList.
        QList<int> kinds;
        connect(state->session(), &SessionStatus::authStatusChanged, this,
                [&] { kinds.append(int(state->session()->authStatus().kind)); });
        runTask(state->session()->signIn());
        QCOMPARE(kinds, QList<int>({int(Kind::Authenticating), int(Kind::LoggedIn)}));
        QVERIFY(session.storedToken());
        QVERIFY(state->api()->accessToken());
        QVERIFY(state->conversations());
        // The same user's conversation stays, and nothing is reset.
        QCOMPARE(transcript(*state), QStringList({"user: hi"}));
        QVERIFY(session.hasCache());
        QVERIFY(!state->lastError());
    }

    // A sign-in whose browser tab was closed waits no longer once another sign-in or a sign-out
    // starts: its end (here its redirect wait running out) never reaches the session after it.
    void abandonedSignInIsOvertaken_data() {
        // Each row overtakes the abandoned sign-in in a different way; both must end LoggedIn.
        QTest::addColumn<bool>("signOutFirst");
        QTest::newRow("another sign-in") << false;
        QTest::newRow("sign-out, then another sign-in") << true;
    }
    // The first sign-in waits for a redirect that never comes, with a two-second limit. A second
    // sign-in then succeeds with a 300-second limit. When the first one's wait runs out, it must
    // leave the LoggedIn status and the token untouched.
    void abandonedSignInIsOvertaken() {
        QFETCH(bool, signOutFirst);
        Session session;
        TestBrowser browser;
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        devService().withState([](dev::DevState& s) {
            s.extras["auth"] = QJsonObject{{"redirect", "never"}};
        });
        // Long enough for the sign-ins below, short enough to run out within the wait for its end.
        state->auth()->setRedirectWait(std::chrono::seconds(2));
        // Started holds the still-running sign-in so the test can later check that it ended.
        Started abandoned = start(state->session()->signIn());
        // The page has been shown and offers no way on: the user closes the tab.
        QTRY_COMPARE(devService().requests("GET", "/auth/oauth2/authorize").size(), size_t(1));
        QCOMPARE(state->session()->authStatus().kind, Kind::Authenticating);

        // Removing the "never" setting lets the next sign-in's authorize step go on instead of
        // being held.
        devService().withState([](dev::DevState& s) { s.extras.erase("auth"); });
        // The long wait keeps the real sign-in from running out while it completes.
        state->auth()->setRedirectWait(std::chrono::seconds(300));
        if (signOutFirst) {
            runTask(state->session()->signOut());
            QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        }
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        // Ten seconds is more than the abandoned sign-in's two-second wait, so its end is seen
        // here.
        QTRY_VERIFY_WITH_TIMEOUT(abandoned.isDone(), 10000);
        // Checked again after the abandoned sign-in ended: its end did not change the status.
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QVERIFY(state->api()->accessToken());
    }

    // The authorize step is set to "deny". Sign-in ends in Error with the fixed message, and no
    // token is stored. No bootstrap is needed before signIn.
    void signInFailure() {
        Session session;
        TestBrowser browser;
        devService().withState([](dev::DevState& s) {
            s.extras["auth"] = QJsonObject{{"redirect", "deny"}};
        });
        auto state = session.makeState();
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::Error);
        QCOMPARE(state->session()->authStatus().message,
                 QStringLiteral("Authorization server returned no code."));
        QVERIFY(!session.storedToken());
    }

    // Shown as a note (nothing went wrong with the sign-in, nothing to retry), once per sign-in.
    void keychainFailureAtSignInIsShownOnce() {
        Session session;
        TestBrowser browser;
        // Keychain saves are made to fail, so sign-in succeeds but its token cannot be stored.
        session.tokens->failWith(MemoryTokenStore::Operation::Save, 7, -1);
        auto state = session.makeState();
        // The warning is a Note-kind ChatErrorState with the auth client's keychain text, not a
        // sign-in error.
        const auto warning =
            std::optional(ChatErrorState{AuthClient::keychainWarningText(), ChatErrorState::Kind::Note});
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedIn);
        QCOMPARE(state->lastError(), warning);
        // Starting a new conversation clears the note.
        state->newConversation();
        QVERIFY(!state->lastError());
        // A second sign-in with the keychain still failing shows the note again: it is raised per
        // sign-in, not once per run.
        runTask(state->session()->signIn());
        QCOMPARE(state->lastError(), warning);
        // With saving working again, the third sign-in raises no note.
        session.tokens->clearFailures();
        state->newConversation();
        runTask(state->session()->signIn());
        QVERIFY(!state->lastError());
    }

    // Sign-out must revoke and delete the token before any notification. The signals then fire in
    // a fixed order: status, transcript, id, stores, section, bootstrap flag.
    void signOut() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        // A 403 on the admin overview makes isSuperAdmin an explicit false. The later check for an
        // empty value then proves sign-out cleared it.
        devService().script("GET", "/v1/admin/overview", plainAnswer(403, ""));
        runTask(state->profile()->load());
        QVERIFY(state->profile()->profile());
        QCOMPARE(state->profile()->isSuperAdmin(), std::optional<bool>(false));
        runTask(state->openConversation(state->conversations()->first().id));
        QVERIFY(session.hasCache());
        state->setSelectedSection(AppState::Section::Profile);
        // The stored refresh token is captured so it can be matched against the revoked list
        // afterwards.
        const QString refreshToken = *session.storedToken();

        QStringList order;
        // note builds a slot that appends its label to order; the label pointer is captured by
        // value.
        auto note = [&](const char* what) { return [&order, what] { order.append(what); }; };
        // Runs when the status changes. It checks the stored token and the api's access token are
        // already gone by then.
        connect(state->session(), &SessionStatus::authStatusChanged, this, [&] {
            order.append("authStatus");
            QVERIFY(!session.storedToken()); // revoked and deleted first
            QVERIFY(!state->api()->accessToken());
        });
        connect(state->transcript(), &QAbstractItemModel::modelReset, this, note("messages"));
        connect(state.get(), &AppState::conversationIDChanged, this, note("conversationID"));
        connect(state->profile(), &ProfileStore::profileChanged, this, note("stores"));
        connect(state.get(), &AppState::selectedSectionChanged, this, note("section"));
        connect(state->session(), &SessionController::didBootstrapChanged, this, note("didBootstrap"));

        runTask(state->session()->signOut());
        QCOMPARE(order, QStringList({"authStatus", "messages", "conversationID", "stores", "section",
                                     "didBootstrap"}));
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QVERIFY(state->messages().isEmpty());
        QVERIFY(!state->lastError());
        QVERIFY(!session.hasCache());
        QVERIFY(!state->profile()->profile());
        QVERIFY(!state->profile()->isSuperAdmin()); // belongs to the user who left
        QCOMPARE(state->selectedSection(), AppState::Section::Chat);
        QVERIFY(!state->session()->didBootstrap());
        const auto revoked = devService().withState([](dev::DevState& s) { return s.revokedTokens; });
        // Exactly one token was revoked, and it is the refresh token stored before sign-out.
        QCOMPARE(revoked, std::vector<std::string>{refreshToken.toStdString()});
    }

    // With no stored token, sign-out sends no revoke request. The section is already Chat, so no
    // section signal fires.
    void signOutWithoutStoredTokenAndInChat() {
        Session session;
        auto state = session.makeState();
        runTask(state->session()->bootstrap(CancelToken()));
        QSignalSpy section(state.get(), &AppState::selectedSectionChanged);
        runTask(state->session()->signOut());
        QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        QCOMPARE(section.count(), 0);
        QVERIFY(devService().requests("POST", "/auth/oauth2/revoke").empty());
    }

    // A successful switch clears the transcript, the conversation id and the cache. Each of the
    // four stores resets once, the profile reloads for ws_2, and the conversation list is fetched
    // again.
    void switchWorkspace() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        runTask(state->openConversation(state->conversations()->first().id));
        // The log is cleared so the request list below holds only what the switch caused.
        devService().clearLog();
        QSignalSpy settingsReset(state->quelmSettings(), &QuelmSettingsStore::agentConfigChanged);
        QSignalSpy marketReset(state->marketplace(), &MarketplaceStore::itemsChanged);
        QSignalSpy workspaceReset(state->workspace(), &WorkspaceStore::detailChanged);
        QSignalSpy adminReset(state->admin(), &AdminStore::overviewChanged);

        QCOMPARE(switchTo(*state, "ws_2"), std::nullopt);
        QCOMPARE(state->session()->currentWorkspace()->id, QStringLiteral("ws_2"));
        QVERIFY(state->messages().isEmpty());
        QVERIFY(!state->conversationID());
        QVERIFY(!session.hasCache());
        QCOMPARE(settingsReset.count(), 1);
        QCOMPARE(marketReset.count(), 1);
        QCOMPARE(workspaceReset.count(), 1);
        QCOMPARE(adminReset.count(), 1);
        QCOMPARE(state->profile()->profile()->currentWorkspace->id, QStringLiteral("ws_2"));
        // QTRY waits for the conversation list to be fetched again, exactly once.
        QTRY_COMPARE(devService().requests("GET", "/v1/conversations").size(), size_t(1));

        // Admin overview requests are left out. The first two remaining entries must then be the
        // switch call and the identity lookup, in that order.
        QStringList paths;
        for (const auto& r : devService().requests()) {
            if (r.path != "/v1/admin/overview") {
                paths.append(QString::fromStdString(r.method + " " + r.path));
            }
        }
        QCOMPARE(paths.mid(0, 2), QStringList({"POST /v1/workspaces/switch", "GET /v1/me"}));
        QVERIFY(paths.contains("GET /v1/me/profile"));
    }

    // A switch the service refuses returns the HTTP 404 text. It emits no status change and leaves
    // the transcript and the cache as they were.
    void failedSwitchChangesNothing() {
        Session session;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        runTask(state->openConversation(state->conversations()->first().id));
        const auto before = transcript(*state);
        QSignalSpy status(state->session(), &SessionStatus::authStatusChanged);
        const auto error = switchTo(*state, "ws_9");
        QCOMPARE(error,
                 std::optional<QString>(R"(Request failed (HTTP 404): {"error":"no such workspace"})"));
        QCOMPARE(status.count(), 0);
        QCOMPARE(transcript(*state), before);
        QVERIFY(session.hasCache());
    }

    // After an expired session another user signs in: nothing of the first user's stays.
    void anotherUserStartsFromScratch() {
        Session session;
        TestBrowser browser;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        runTask(state->openConversation(state->conversations()->first().id));
        QVERIFY(!state->messages().isEmpty());
        // An empty-object overview answer lets the profile load before the user changes.
        devService().script("GET", "/v1/admin/overview", plainAnswer(200, "{}"));
        runTask(state->profile()->load());

        // The same user again keeps the conversation.
        runTask(state->session()->signIn());
        QVERIFY(!state->messages().isEmpty());
        QVERIFY(state->profile()->profile());

        // The service now reports usr_2. The next sign-in sees a different user: it drops the
        // first user's transcript, cache and profile, then loads that user's conversation list.
        devService().withState([](dev::DevState& s) { s.me.insert("user_id", "usr_2"); });
        runTask(state->session()->signIn());
        QCOMPARE(state->session()->authStatus().me->userId, QStringLiteral("usr_2"));
        QVERIFY(state->messages().isEmpty());
        QVERIFY(!state->conversationID());
        QVERIFY(!session.hasCache());
        QVERIFY(!state->profile()->profile());
        QVERIFY(state->conversations()); // reloaded for the new user
    }

    // What an answer left beside the transcript (its suggestion, the progress note of an answer
    // cut off) goes with the transcript: the next user never sees the last one's.
    void leftoversGoWithTheTranscript_data() {
        // One row per leftover and per way of leaving; the progress note is only tried with
        // sign-out.
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("anotherUser"); // false: sign-out
        QTest::newRow("suggestion, sign-out") << "suggestion" << false;
        QTest::newRow("suggestion, another user") << "suggestion" << true;
        QTest::newRow("progress note, sign-out") << "progress" << false;
    }
    void leftoversGoWithTheTranscript() {
        QFETCH(QString, leftover);
        QFETCH(bool, anotherUser);
        Session session;
        TestBrowser browser;
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        std::optional<Started> running;
        // The suggestion comes from a finished answer. The progress note comes from a stream left
        // stalled and still running.
        if (leftover == "suggestion") {
            scriptAnswer({textDelta("Ok"), suggestion("Show the same example in C++"), finishFrame()});
            state->setInputDraft("Show an example");
            runTask(state->send());
            QVERIFY(state->promptSuggestion());
        } else {
            // Stalling keeps the stream open, so the progress note stays until the user leaves.
            scriptAnswer({progress("Reading files")}, /*stall*/ true);
            state->setInputDraft("Read them");
            running = start(state->send());
            QTRY_VERIFY(state->agentProgress());
        }

        if (anotherUser) {
            devService().withState([](dev::DevState& s) { s.me.insert("user_id", "usr_2"); });
            runTask(state->session()->signIn());
            QCOMPARE(state->session()->authStatus().me->userId, QStringLiteral("usr_2"));
        } else {
            runTask(state->session()->signOut());
            QCOMPARE(state->session()->authStatus().kind, Kind::LoggedOut);
        }
        QVERIFY(state->messages().isEmpty());
        QCOMPARE(state->promptSuggestion(), std::nullopt);
        QCOMPARE(state->agentProgress(), std::nullopt);
        // The stalled send must end once the user leaves, instead of hanging on.
        if (running) {
            QTRY_VERIFY(running->isDone());
        }
    }

    // The disk holds usr_1's conversation, but the service reports usr_2. Bootstrapping as usr_2
    // shows nothing from it and removes the cache.
    void anotherUserAfterARestartDoesNotSeeTheCache() {
        Session session;
        session.writeCache(QStringLiteral("c1"), {{"user", "secret"}}, QStringLiteral("usr_1"));
        devService().withState([](dev::DevState& s) { s.me.insert("user_id", "usr_2"); });
        auto state = session.makeState();
        bootstrapSignedIn(session, *state);
        QVERIFY(state->messages().isEmpty());
        QVERIFY(!state->conversationID());
        QVERIFY(!session.hasCache());
    }
};

// QTEST_MAIN supplies main and runs each private slot as a test. The moc include is needed because
// the Q_OBJECT class sits in a .cpp file.
QTEST_MAIN(TestAppStateSignIn)
#include "tst_appstate_signin.moc"
