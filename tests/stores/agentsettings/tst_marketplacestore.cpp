/*
 * Drives MarketplaceStore against the scripted ServiceHarness: loading the catalogue, installing
 * and uninstalling items, and resetting while an install is held. init restarts the harness before
 * every test, so fixture state and scripted answers never carry over. In the fixture catalogue,
 * item 0 (sales-kit) is installed and item 1 (hr-onboarding) is not. script() overrides one
 * route's answer, and a dev::Gate holds an answer until it is opened, so a test can inspect or
 * reset the store while a request is in flight.
 */
#include "stores/agentsettings/MarketplaceStore.h"

#include "support/ServiceHarness.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace quelm;
using quelm::test::runTask;
using quelm::test::ServiceHarness;

class TestMarketplaceStore : public QObject {
    Q_OBJECT
    ServiceHarness m_h{this};

    // Every test builds its own store on the harness's api, so busy sets and errors start empty.
    std::unique_ptr<MarketplaceStore> makeStore() { return std::make_unique<MarketplaceStore>(m_h.api); }

private slots:
    void init() { m_h.restart(); }

    void load_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // -1 means items() is nullopt, not an empty list.
        QTest::addColumn<int>("items"); // -1: absent
        QTest::addColumn<QString>("error");
        // A non-2xx answer gives the text "Request failed (HTTP 500): " followed by the raw body,
        // and no catalogue.
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"down"})") << -1
                                 << R"(Request failed (HTTP 500): {"error":"down"})";
        QTest::newRow("empty catalogue") << 200 << QByteArray(R"({"entries":[]})") << 0 << "";
        // A 200 whose body is an array fails to decode: items stay absent, and the row's empty
        // error means only that some error is present.
        QTest::newRow("not a catalogue") << 200 << QByteArray("[]") << -1 << "";
    }

    void load() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        QFETCH(QString, error);
        m_h.service.script("GET", "/v1/marketplace/catalog",
                           ServiceHarness::answer(status, body.toStdString()));
        auto store = makeStore();
        runTask(store->load());
        // Turns the optional catalogue into a count, with -1 for absent, to compare with the row.
        QCOMPARE(store->items() ? int(store->items()->size()) : -1, items);
        if (!error.isEmpty()) {
            QCOMPARE(store->loadError(), error);
        } else {
            // Without exact text to check, an error must be present exactly when no catalogue was
            // taken.
            QCOMPARE(store->loadError().has_value(), items < 0);
        }
        // The loading flag is cleared whatever the outcome.
        QVERIFY(!store->isLoading());
    }

    // install marks the id busy before its first suspension, posts the install, reloads the
    // catalogue, and only then frees the id. The two lambdas record the state at each signal to
    // check that order.
    void installHoldsTheIdBusyUntilTheCatalogueIsBack() {
        auto store = makeStore();
        runTask(store->load());
        QVERIFY(!store->items()->at(1).isInstalled());
        m_h.service.clearLog();
        QSignalSpy busy(store.get(), &MarketplaceStore::busyChanged);
        // The reloaded catalogue arrives while the id is still busy, and the id is gone only then.
        bool busyWhenReloaded = false;
        bool installedWhenFreed = false;
        connect(store.get(), &MarketplaceStore::itemsChanged, this,
                [&] { busyWhenReloaded = store->busy().contains("hr-onboarding"); });
        connect(store.get(), &MarketplaceStore::busyChanged, this, [&] {
            if (store->busy().isEmpty()) {
                installedWhenFreed = store->items()->at(1).isInstalled();
            }
        });
        auto task = store->install("hr-onboarding");
        // The id is already busy right after install() returns its task, before the task is run.
        QCOMPARE(store->busy(), QSet<QString>{"hr-onboarding"});
        runTask(std::move(task));
        // log(true) includes request bodies; the install body names the catalogue id.
        QCOMPARE(m_h.log(true), QStringList({R"(POST /v1/marketplace/install {"catalogId":"hr-onboarding"})",
                                             "GET /v1/marketplace/catalog"}));
        QVERIFY(busyWhenReloaded);
        QVERIFY(installedWhenFreed);
        QVERIFY(store->busy().isEmpty());
        // Two busyChanged signals: one when the id is added and one when it is removed.
        QCOMPARE(busy.count(), 2);
        QCOMPARE(store->actionError(), std::nullopt);
        // Disconnects the lambdas that capture locals by reference before those locals go out of
        // scope.
        store->disconnect(this);
    }

    // The install answer's text is kept exactly as sent; the uninstall's is trimmed.
    void refusedActions_data() {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("error");
        // The install error keeps the body's leading space and trailing newline; the uninstall
        // error has them trimmed. An id with a space is percent-encoded in the DELETE path.
        QTest::newRow("install") << true << "sales-kit"
                                 << "POST /v1/marketplace/install"
                                 << "Request failed (HTTP 409):  already installed\n";
        QTest::newRow("uninstall") << false << "dev tools"
                                   << "DELETE /v1/marketplace/installed/dev%20tools"
                                   << "Request failed (HTTP 409): already installed";
    }

    void refusedActions() {
        QFETCH(bool, install);
        QFETCH(QString, id);
        QFETCH(QString, request);
        QFETCH(QString, error);
        auto store = makeStore();
        runTask(store->load());
        const auto before = store->items();
        m_h.service.clearLog();
        // A plain-text 409 body with whitespace on both sides, so the trimming difference shows.
        dev::ScriptedResponse refused = ServiceHarness::answer(409, " already installed\n");
        refused.contentType = "text/plain";
        m_h.service.script(
            install ? "POST" : "DELETE",
            install ? "/v1/marketplace/install" : "/v1/marketplace/installed/" + id.toStdString(), refused);
        if (install) {
            runTask(store->install(id));
        } else {
            runTask(store->uninstall(id));
        }
        // A refused action sends only its own request, with no catalogue reload afterwards.
        QCOMPARE(m_h.log(), QStringList{request});
        QCOMPARE(store->actionError(), error);
        // After a refusal the catalogue is the same as before and the id is no longer busy.
        QCOMPARE(store->items(), before);
        QVERIFY(store->busy().isEmpty());
    }

    // After a successful uninstall the reloaded catalogue shows item 0 no longer installed, with
    // no action error.
    void uninstallReloadsTheCatalogue() {
        auto store = makeStore();
        runTask(store->load());
        QVERIFY(store->items()->at(0).isInstalled());
        runTask(store->uninstall("sales-kit"));
        QVERIFY(!store->items()->at(0).isInstalled());
        QCOMPARE(store->actionError(), std::nullopt);
    }

    // The install is held at the gate, then reset() runs: busy is cleared at once. When the gate
    // opens, the install completes but its result is dropped.
    void resetDuringAnInstall() {
        auto store = makeStore();
        runTask(store->load());
        auto gate = std::make_shared<dev::Gate>();
        m_h.service.script("POST", "/v1/marketplace/install", ServiceHarness::answer(200, "{}", 1, gate));
        bool done = false;
        // The closure outlives the coroutine: it reads its captures after resuming.
        auto run = [&]() -> QCoro::Task<void> {
            co_await store->install("hr-onboarding");
            done = true;
        };
        auto task = run();
        QTRY_COMPARE(gate->arrivals(), 1);
        store->reset();
        QVERIFY(store->busy().isEmpty());
        gate->open();
        QTRY_VERIFY(done);
        // The catalogue of before the reset belongs to the account that left.
        QCOMPARE(store->items(), std::nullopt);
        QVERIFY(store->busy().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMarketplaceStore)
#include "tst_marketplacestore.moc"
