/*
 * Exercises QuelmSettingsStore against the ServiceHarness fixture: paired loads of configuration
 * and library lists, integration statuses per provider, disconnecting a provider, choosing a
 * model, toggling and deleting library items, the tools catalogue and reset. Tests change fixture
 * data through withState, override single routes through script, and hold answers behind a
 * dev::Gate to observe busy, loading and notice state while a request is in flight. Load failures
 * land in loadError and action failures in actionError, both as "Request failed (HTTP n): body".
 */
#include "stores/agentsettings/QuelmSettingsStore.h"

#include "support/ServiceHarness.h"
#include "devservice/AgentState.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace quelm;
using quelm::test::runTask;
using quelm::test::ServiceHarness;

namespace {
const std::string kBoom = R"({"error":"boom"})";
// The exact error text the store is expected to report for a 500 answer whose body is kBoom.
const QString kBoomText = QStringLiteral(R"(Request failed (HTTP 500): {"error":"boom"})");
} // namespace

class TestQuelmSettingsStore : public QObject {
    Q_OBJECT
    ServiceHarness m_h{this};

    std::unique_ptr<QuelmSettingsStore> makeStore() { return std::make_unique<QuelmSettingsStore>(m_h.api); }

private slots:
    void init() { m_h.restart(); }

    // Each pair asks both at once and takes the first's value first: a failed first request leaves
    // both values as they were; a failed second one still lets the first's value in.
    void pairedLoads_data() {
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("failing"); // "", "first", "second"
        QTest::newRow("load, both answer") << false << "";
        QTest::newRow("load, configuration fails") << false << "first";
        QTest::newRow("load, settings fail") << false << "second";
        QTest::newRow("library, both answer") << true << "";
        QTest::newRow("library, skills fail") << true << "first";
        QTest::newRow("library, subagents fail") << true << "second";
    }

    // The first run loads both sides of the pair. The fixture is then changed and one side may be
    // made to fail, and the second run shows which new values were taken.
    void pairedLoads() {
        QFETCH(bool, library);
        QFETCH(QString, failing);
        auto store = makeStore();
        auto run = [&] { runTask(library ? store->loadLibrary() : store->load()); };
        run();
        QVERIFY(library ? store->skills().has_value() : store->agentConfig().has_value());
        // A single load sends two requests, one for each side of the pair.
        QCOMPARE(m_h.service.requests().size(), 2u);

        // The second load sees changed values, and one side may fail.
        m_h.service.withState([&](dev::DevState& s) {
            QJsonObject& agent = dev::agentState(s);
            agent.insert("config", QJsonObject{{"model", "claude-haiku-4-5"}});
            agent.insert("settings", QJsonObject{{"provider", "codex"}});
            agent.insert("skills", QJsonArray{});
            agent.insert("subagents", QJsonArray{});
        });
        // For a library load the first side is skills and the second subagents; otherwise
        // configuration comes first and settings second.
        const std::string first = library ? "/v1/settings/skills" : "/v1/agent/config";
        const std::string second = library ? "/v1/settings/subagents" : "/v1/settings";
        if (!failing.isEmpty()) {
            m_h.service.script("GET", failing == "first" ? first : second,
                               ServiceHarness::answer(500, kBoom));
        }
        const auto configBefore = store->agentConfig();
        const auto settingsBefore = store->settings();
        const auto skillsBefore = store->skills();
        const auto subagentsBefore = store->subagents();
        run();

        QCOMPARE(store->loadError(), failing.isEmpty() ? std::nullopt : std::optional(kBoomText));
        QVERIFY(!store->isLoading());
        // The first side's new value is taken unless the first request failed, and the second's
        // only when nothing failed, because a failed first request discards both.
        const bool firstTaken = failing != "first";
        const bool secondTaken = failing.isEmpty();
        if (library) {
            QCOMPARE(store->skills()->isEmpty(), firstTaken);
            QCOMPARE(store->subagents()->isEmpty(), secondTaken);
            // A library load leaves the configuration untouched, and a plain load leaves the
            // skills untouched.
            QCOMPARE(store->agentConfig(), configBefore);
        } else {
            QCOMPARE(store->agentConfig()->model == "claude-haiku-4-5", firstTaken);
            QCOMPARE(store->settings()->provider == "codex", secondTaken);
            QCOMPARE(store->skills(), skillsBefore);
        }
        // These two snapshots are never compared; Q_UNUSED silences the unused-variable warnings.
        Q_UNUSED(settingsBefore);
        Q_UNUSED(subagentsBefore);
    }

    // One GET per provider, in allIntegrationProviders order; a provider whose request fails gets
    // no entry in the map.
    void integrationsAreAskedInOrderAndFailuresGetNoEntry() {
        auto store = makeStore();
        runTask(store->loadIntegrations());
        QStringList expected;
        for (const auto p : allIntegrationProviders()) {
            expected << "GET /v1/integrations/" + rawValue(p) + "/status";
        }
        QCOMPARE(m_h.log(), expected);
        // The fixture has six statuses; the rest answer 404.
        QCOMPARE(store->integrations().size(), 6);
        // A status reading as not connected still counts as an entry, as the contains check on the
        // next line confirms.
        QVERIFY(store->integrations().value(IntegrationProvider::Slack).connected == false);
        QVERIFY(store->integrations().contains(IntegrationProvider::Slack));

        // A provider that fails this time loses the entry it had; the failure is reported nowhere.
        m_h.service.script("GET", "/v1/integrations/slack/status", ServiceHarness::answer(500, kBoom));
        // A 200 answer with connected as text fails to decode and is treated like a failed
        // request.
        m_h.service.script("GET", "/v1/integrations/github/status",
                           ServiceHarness::answer(200, R"({"connected":"yes"})"));
        runTask(store->loadIntegrations());
        // The six entries minus the two that failed this time leave four.
        QCOMPARE(store->integrations().size(), 4);
        QVERIFY(!store->integrations().contains(IntegrationProvider::Slack));
        QVERIFY(!store->integrations().contains(IntegrationProvider::Github));
        // Integration failures never touch loadError.
        QCOMPARE(store->loadError(), std::nullopt);
        QVERIFY(!store->isLoading());
    }

    // Cancelling while one provider's answer is held ends the load without changing what the store
    // holds: no integrationsChanged, no error, loading cleared. The gate opens only after the load
    // has finished, so the late answer is ignored.
    void cancelledIntegrationsLoadKeepsTheStatusesHeld() {
        auto store = makeStore();
        runTask(store->loadIntegrations());
        const IntegrationStatuses before = store->integrations();
        QSignalSpy changed(store.get(), &QuelmSettingsStore::integrationsChanged);

        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("GET", "/v1/integrations/notion/status",
                           ServiceHarness::answer(200, R"({"connected":false})", -1, gate));
        CancelToken cancel;
        bool done = false;
        // The closure outlives the coroutine: it reads its captures after resuming.
        auto run = [&]() -> QCoro::Task<void> {
            co_await store->loadIntegrations(cancel);
            done = true;
        };
        auto task = run();
        QTRY_COMPARE(gate->arrivals(), 1);
        cancel.cancel();
        QTRY_VERIFY(done);
        gate->open();
        QCOMPARE(store->integrations(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!store->isLoading());
        QCOMPARE(store->loadError(), std::nullopt);
    }

    // disconnect sends a DELETE and then re-checks with a GET. A failed re-check drops the entry
    // with no action error; a failed DELETE skips the re-check, keeps the connected entry and sets
    // actionError.
    void disconnect_data() {
        QTest::addColumn<int>("deleteStatus");
        QTest::addColumn<int>("recheckStatus");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("hasEntry");
        QTest::addColumn<bool>("actionError");
        const QStringList both{"DELETE /v1/integrations/github/status", "GET /v1/integrations/github/status"};
        QTest::newRow("disconnected") << 204 << 200 << both << true << false;
        QTest::newRow("re-check fails") << 204 << 500 << both << false << false;
        QTest::newRow("delete fails") << 500 << 200 << QStringList{both.first()} << true << true;
    }

    void disconnect() {
        QFETCH(int, deleteStatus);
        QFETCH(int, recheckStatus);
        QFETCH(QStringList, requests);
        QFETCH(bool, hasEntry);
        QFETCH(bool, actionError);
        auto store = makeStore();
        runTask(store->loadIntegrations());
        QVERIFY(store->integrations().value(IntegrationProvider::Github).connected);
        m_h.service.clearLog();
        // The fixture answers 204 and 200 by default, so only other statuses need a scripted
        // answer.
        if (deleteStatus != 204) {
            m_h.service.script("DELETE", "/v1/integrations/github/status",
                               ServiceHarness::answer(deleteStatus, kBoom));
        }
        if (recheckStatus != 200) {
            m_h.service.script("GET", "/v1/integrations/github/status",
                               ServiceHarness::answer(recheckStatus, kBoom));
        }
        runTask(store->disconnect(IntegrationProvider::Github));
        QCOMPARE(m_h.log(), requests);
        QCOMPARE(store->integrations().contains(IntegrationProvider::Github), hasEntry);
        // Whatever happened, a provider that still reads as connected was never disconnected.
        QCOMPARE(store->integrations().value(IntegrationProvider::Github).connected, actionError);
        QCOMPARE(store->actionError().has_value(), actionError);
        // Only a failed re-check removes an entry, taking the count from 6 to 5.
        QCOMPARE(store->integrations().size(), 6 - (hasEntry ? 0 : 1));
    }

    // A codex option is saved with a single PUT of provider and codexModel. A claude option
    // switches the provider first if the held settings name another one, PATCHes the workspace
    // model when a slug is given, then refetches the settings.
    void selectModel_data() {
        QTest::addColumn<QString>("provider"); // the service's provider before; "" for none loaded
        QTest::addColumn<QString>("option");   // key of the chosen option
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("patchStatus");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("error");

        const QString put = R"(PUT /v1/settings {"codexModel":"gpt-5.4","provider":"codex"})";
        const QString patch = R"(PATCH /v1/admin/workspaces/acme {"model":"claude-haiku-4-5"})";
        QTest::newRow("codex option") << "claude"
                                      << "codex:gpt-5.4"
                                      << "acme" << 200 << QStringList{put} << "Saved"
                                      << "";
        QTest::newRow("claude option from codex")
            << "codex"
            << "claude:claude-haiku-4-5"
            << "acme" << 200
            << QStringList{R"(PUT /v1/settings {"provider":"claude"})", patch, "GET /v1/settings"} << "Saved"
            << "";
        // No settings are held, so no provider PUT is sent before the workspace PATCH.
        QTest::newRow("claude option, no settings held")
            << ""
            << "claude:claude-haiku-4-5"
            << "acme" << 200 << QStringList{patch, "GET /v1/settings"} << "Saved"
            << "";
        // A refused PATCH stops the sequence: no settings refetch, no saved notice, and the 403
        // body in actionError.
        QTest::newRow("workspace model refused")
            << "claude"
            << "claude:claude-haiku-4-5"
            << "acme" << 403 << QStringList{"PATCH /v1/admin/workspaces/acme"} << ""
            << R"(Request failed (HTTP 403): {"error":"forbidden"})";
        QTest::newRow("claude option without a workspace")
            << "claude"
            << "claude:claude-haiku-4-5"
            << "" << 200 << QStringList{"GET /v1/settings"} << "Saved"
            << "";
        QTest::newRow("claude option from codex without a workspace")
            << "codex"
            << "claude:claude-haiku-4-5"
            << "" << 200 << QStringList{R"(PUT /v1/settings {"provider":"claude"})", "GET /v1/settings"}
            << "Saved"
            << "";
    }

    void selectModel() {
        QFETCH(QString, provider);
        QFETCH(QString, option);
        QFETCH(QString, slug);
        QFETCH(int, patchStatus);
        QFETCH(QStringList, requests);
        QFETCH(QString, saved);
        QFETCH(QString, error);
        auto store = makeStore();
        // "" skips the initial load, so the store holds no settings when the choice is made.
        if (!provider.isEmpty()) {
            m_h.service.withState([&](dev::DevState& s) {
                dev::agentState(s).insert("settings", QJsonObject{{"provider", provider}});
            });
            runTask(store->load());
            m_h.service.clearLog();
        }
        if (patchStatus != 200) {
            m_h.service.script("PATCH", "/v1/admin/workspaces/acme",
                               ServiceHarness::answer(patchStatus, R"({"error":"forbidden"})"));
        }
        const auto chosen = ModelOption::option(option);
        QVERIFY(chosen);
        runTask(store->selectModel(chosen->id, chosen->engine,
                                   slug.isEmpty() ? std::nullopt : std::optional(slug)));
        test::waitForRequestsSent(m_h.service);
        QCOMPARE(m_h.log(true), requests);
        QCOMPARE(store->savedNotice().value_or(QString()), saved);
        QCOMPARE(store->actionError().value_or(QString()), error);
        if (!saved.isEmpty()) {
            // Without a workspace only the engine is chosen; the settings name its model.
            const QString key = ModelOption::selectionKey(*store->settings());
            if (slug.isEmpty()) {
                // Without a workspace only the engine part of the key is compared, since the model
                // comes from the refetched settings.
                QCOMPARE(key.section(u':', 0, 0), option.section(u':', 0, 0));
            } else {
                QCOMPARE(key, option);
            }
        }
    }

    // Starting a second choice clears the first one's saved notice at once, before its request
    // completes. When that request fails, the settings keep the first choice's key.
    void aSecondChoiceClearsTheFirstsNoticeAtOnce() {
        auto store = makeStore();
        runTask(store->selectModel("gpt-5.4", ModelOption::Engine::codex, std::nullopt));
        QCOMPARE(store->savedNotice(), QStringLiteral("Saved"));
        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("PUT", "/v1/settings", ServiceHarness::answer(500, kBoom, 1, gate));
        auto task = store->selectModel("fugu", ModelOption::Engine::codex, std::nullopt);
        QCOMPARE(store->savedNotice(), std::nullopt);
        gate->open();
        runTask(std::move(task));
        QCOMPARE(store->actionError(), kBoomText);
        QCOMPARE(ModelOption::selectionKey(*store->settings()), QStringLiteral("codex:gpt-5.4"));
    }

    // Choices made while one is in flight wait for it; of those, only the last one is sent.
    void choicesRunOneAtATimeAndTheLastWins() {
        auto store = makeStore();
        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("PUT", "/v1/settings",
                           ServiceHarness::answer(
                               200, R"({"model":"m","provider":"codex","codex_model":"gpt-5.4"})", 1, gate));
        int finished = 0;
        auto choose = [&](QString id) -> QCoro::Task<void> {
            co_await store->selectModel(id, ModelOption::Engine::codex, std::nullopt);
            ++finished;
        };
        auto first = choose("gpt-5.4");
        QTRY_COMPARE(gate->arrivals(), 1);
        auto second = choose("fugu");
        auto third = choose("fugu-ultra");
        test::waitForRequestsSent(m_h.service);
        // While the gate is closed only the first PUT has been sent; the waiting choices have sent
        // nothing.
        QCOMPARE(m_h.log().size(), 1);
        gate->open();
        QTRY_COMPARE(finished, 3);
        // The held answer was scripted: its body is not logged.
        QCOMPARE(m_h.log(true),
                 QStringList({"PUT /v1/settings",
                              R"(PUT /v1/settings {"codexModel":"fugu-ultra","provider":"codex"})"}));
        QCOMPARE(ModelOption::selectionKey(*store->settings()), QStringLiteral("codex:fugu-ultra"));
        QCOMPARE(store->savedNotice(), QStringLiteral("Saved"));
    }

    // setSkillEnabled marks the item busy for its own kind only, sends the PATCH, then refetches
    // the skills. The enabled flag changes only through that refetch.
    void toggleRefetchesTheListAndHoldsTheItemBusy() {
        auto store = makeStore();
        runTask(store->loadLibrary());
        QVERIFY(store->skills()->at(0).enabled);
        m_h.service.clearLog();
        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("PATCH", "/v1/settings/skills/sk_pdf", ServiceHarness::answer(200, "{}", 1, gate));
        m_h.service.withState([](dev::DevState& s) {
            QJsonObject& agent = dev::agentState(s);
            QJsonArray skills = agent.value("skills").toArray();
            QJsonObject pdf = skills.at(0).toObject();
            pdf.insert("enabled", false);
            skills.replace(0, pdf);
            agent.insert("skills", skills);
        });
        bool done = false;
        // The closure outlives the coroutine: it reads its captures after resuming.
        auto run = [&]() -> QCoro::Task<void> {
            co_await store->setSkillEnabled("sk_pdf", false);
            done = true;
        };
        auto task = run();
        // Busy state is kept per kind and id: the same id under the subagents kind is not busy.
        QVERIFY(store->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, "sk_pdf"));
        QVERIFY(!store->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Subagents, "sk_pdf"));
        QTRY_COMPARE(gate->arrivals(), 1);
        // Never flipped locally: the flag changes with the list fetched after the change.
        QVERIFY(store->skills()->at(0).enabled);
        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(store->actionError(), std::nullopt);
        QVERIFY(!store->isLibraryItemBusy(QuelmSettingsStore::LibraryKind::Skills, "sk_pdf"));
        QVERIFY(!store->skills()->at(0).enabled);
        QCOMPARE(m_h.log(), QStringList({"PATCH /v1/settings/skills/sk_pdf", "GET /v1/settings/skills"}));
    }

    // Each action sends its request and then refetches its own list. An unknown id gets a 404 with
    // no refetch, and its space is percent-encoded in the path.
    void libraryActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("error");
        QTest::newRow("delete subagent")
            << "deleteSubagent"
            << "sa_planner"
            << QStringList{"DELETE /v1/settings/subagents/sa_planner", "GET /v1/settings/subagents"} << "";
        QTest::newRow("enable subagent")
            << "enableSubagent"
            << "sa_planner"
            << QStringList{"PATCH /v1/settings/subagents/sa_planner", "GET /v1/settings/subagents"} << "";
        QTest::newRow("unknown id with a blank")
            << "deleteSkill"
            << "my skill" << QStringList{"DELETE /v1/settings/skills/my%20skill"}
            << R"(Request failed (HTTP 404): {"error":"no such item"})";
    }

    void libraryActions() {
        QFETCH(QString, action);
        QFETCH(QString, id);
        QFETCH(QStringList, requests);
        QFETCH(QString, error);
        auto store = makeStore();
        runTask(store->loadLibrary());
        const auto skillsBefore = store->skills();
        m_h.service.clearLog();
        if (action == "deleteSubagent") {
            runTask(store->deleteSubagent(id));
            QCOMPARE(store->subagents()->size(), 11);
        } else if (action == "enableSubagent") {
            runTask(store->setSubagentEnabled(id, true));
            QVERIFY(store->subagents()->at(2).enabled);
        } else {
            runTask(store->deleteSkill(id));
        }
        QCOMPARE(m_h.log(), requests);
        QCOMPARE(store->actionError().value_or(QString()), error);
        // Subagent actions and the failed skill delete leave the skills list as it was, and action
        // failures never touch loadError.
        QCOMPARE(store->skills(), skillsBefore);
        QCOMPARE(store->loadError(), std::nullopt);
    }

    // reset() while loadTools is held: isLoading stays true until the held load finishes. The
    // load's result is then dropped, so tools remain nullopt and loading is cleared.
    void resetDropsWhatALoadFromBeforeItBrings() {
        auto store = makeStore();
        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("GET", "/v1/quelm/tools",
                           ServiceHarness::answer(200, R"({"groups":[]})", 1, gate));
        bool done = false;
        // The closure outlives the coroutine: it reads its captures after resuming.
        auto run = [&]() -> QCoro::Task<void> {
            co_await store->loadTools();
            done = true;
        };
        auto task = run();
        QTRY_COMPARE(gate->arrivals(), 1);
        store->reset();
        QVERIFY(store->isLoading());
        gate->open();
        QTRY_VERIFY(done);
        QCOMPARE(store->tools(), std::nullopt);
        QVERIFY(!store->isLoading());
    }

    // A failed loadTools keeps the six groups already held and sets loadError to the 500 text.
    void toolsLoadFailureKeepsTheCatalogue() {
        auto store = makeStore();
        runTask(store->loadTools());
        QCOMPARE(store->tools()->groups.size(), 6);
        m_h.service.script("GET", "/v1/quelm/tools", ServiceHarness::answer(500, kBoom));
        // Traced count: the first failed load only sets the error, since it was already clear; the
        // second clears it and sets it again, giving three signals.
        QSignalSpy errors(store.get(), &Store::loadErrorChanged);
        runTask(store->loadTools());
        QCOMPARE(store->tools()->groups.size(), 6);
        QCOMPARE(store->loadError(), kBoomText);
        runTask(store->loadTools());
        // Cleared at the start and set again: two changes per failed load.
        QCOMPARE(errors.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestQuelmSettingsStore)
#include "tst_quelmsettingsstore.moc"
