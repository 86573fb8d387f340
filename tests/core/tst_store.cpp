/*
 * Tests the ActionStore base through a minimal TestStore whose loads and actions run coroutine
 * requests, store the value on success and record failures as load or action error text. Each
 * request waits on a Gate until the test releases it, so the test can inspect the store while a
 * request runs or reset it in between. The track helpers await a task and then raise a flag that
 * QTRY_VERIFY polls while the event loop resumes the coroutines. startNewGeneration makes requests
 * started before it end without touching the value or the errors, and a Cancelled URLError is
 * expected to leave no error text.
 */
#include "core/Store.h"

#include "core/errors/URLError.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>

using namespace quelm;

namespace {

// Holds a request open until the test releases it; stays open once released.
class Gate : public QObject {
    Q_OBJECT
public:
    // Stays true after release, so a request that starts later goes on at once instead of waiting
    // for a signal already sent.
    bool isOpen = false;
    void release() {
        isOpen = true;
        emit released();
    }
signals:
    void released();
};

enum class Outcome { Value, Failure, Cancelled };

// The text a store is expected to record for a failure, built from the same code and message that
// gatedRequest throws.
const QString kFailure = URLError(URLError::Code::CannotConnect, QStringLiteral("no route")).description();

// Waits for the gate unless it is already open, then returns value or throws a connection failure
// or a cancellation, as outcome says.
QCoro::Task<int> gatedRequest(Gate* gate, int value, Outcome outcome) {
    if (!gate->isOpen) {
        co_await qCoro(gate, &Gate::released);
    }
    if (outcome == Outcome::Failure) {
        throw URLError(URLError::Code::CannotConnect, QStringLiteral("no route"));
    }
    if (outcome == Outcome::Cancelled) {
        throw URLError(URLError::Code::Cancelled);
    }
    co_return value;
}

// A change request with no result of its own: the value is dropped and only a failure or a
// cancellation passes through.
QCoro::Task<void> gatedChange(Gate* gate, Outcome outcome) {
    co_await gatedRequest(gate, 0, outcome);
}

// The smallest store: one value, one load and one action.
class TestStore : public ActionStore {
public:
    TestStore()
        : ActionStore(nullptr) {}

    std::optional<int> value;

    QCoro::Task<void> load(Gate* gate, int v, Outcome outcome = Outcome::Value) {
        // The lambdas copy gate, v and outcome, because the request runs after load has returned;
        // the second lambda stores the loaded value.
        return runLoad([=] { return gatedRequest(gate, v, outcome); }, [this](int x) { value = x; });
    }

    // runAction runs the change first, then the reload, and hands the reloaded value to the
    // setter; the rows show true only when both succeed.
    QCoro::Task<bool> act(Gate* change, Outcome changeOutcome, Gate* reload, Outcome reloadOutcome, int v) {
        return runAction([=] { return gatedChange(change, changeOutcome); },
                         [=] { return gatedRequest(reload, v, reloadOutcome); },
                         [this](int x) { value = x; });
    }

    void reset() {
        // The generation changes before the value and errors are cleared, so requests already
        // running find themselves stale.
        startNewGeneration();
        value.reset();
        clearErrors();
    }
};

// Awaiting inside a coroutine lets the test wait for the task by polling done while the event loop
// runs.
QCoro::Task<void> track(QCoro::Task<void> task, bool* done) {
    co_await task;
    *done = true;
}

QCoro::Task<void> track(QCoro::Task<bool> task, bool* done, bool* result) {
    *result = co_await task;
    *done = true;
}

} // namespace

class TestStoreBase : public QObject {
    Q_OBJECT
private slots:
    void loadOutcomes_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<std::optional<QString>>("loadError");
        QTest::newRow("value") << int(Outcome::Value) << std::optional<int>(7) << std::optional<QString>();
        QTest::newRow("failure keeps the old value")
            << int(Outcome::Failure) << std::optional<int>(1) << std::optional<QString>(kFailure);
        QTest::newRow("cancellation is no failure")
            << int(Outcome::Cancelled) << std::optional<int>(1) << std::optional<QString>();
    }
    void loadOutcomes() {
        QFETCH(int, outcome);
        QFETCH(std::optional<int>, value);
        QFETCH(std::optional<QString>, loadError);

        TestStore store;
        store.value = 1;
        Gate earlier;
        bool done = false;
        // A failing load first leaves an error behind, so the second load can show that starting
        // clears it.
        auto failing = track(store.load(&earlier, 0, Outcome::Failure), &done);
        earlier.release();
        QTRY_VERIFY(done);
        QCOMPARE(store.loadError(), std::optional<QString>(kFailure));

        Gate gate;
        // The spy starts after the first load, so its two signals are the start and the end of the
        // second load.
        QSignalSpy loading(&store, &Store::isLoadingChanged);
        done = false;
        auto running = track(store.load(&gate, 7, Outcome(outcome)), &done);
        QVERIFY(store.isLoading());
        QCOMPARE(store.loadError(), std::nullopt); // cleared when the load starts
        gate.release();
        QTRY_VERIFY(done);
        QCOMPARE(store.value, value);
        QCOMPARE(store.loadError(), loadError);
        QVERIFY(!store.isLoading());
        QCOMPARE(loading.count(), 2);
    }

    // Data of the account or workspace before a reset never lands in the emptied store.
    void resetDropsLoadInFlight_data() {
        QTest::addColumn<int>("outcome");
        QTest::newRow("value") << int(Outcome::Value);
        QTest::newRow("failure") << int(Outcome::Failure);
    }
    void resetDropsLoadInFlight() {
        QFETCH(int, outcome);
        TestStore store;
        Gate gate;
        bool done = false;
        auto running = track(store.load(&gate, 7, Outcome(outcome)), &done);
        // The load is still waiting on its gate, so its value or failure arrives after the
        // generation change and must be dropped, while isLoading stays true until it ends.
        store.reset();
        QVERIFY(store.isLoading()); // a reset leaves the flag to the load
        gate.release();
        QTRY_VERIFY(done);
        QCOMPARE(store.value, std::nullopt);
        QCOMPARE(store.loadError(), std::nullopt);
        QVERIFY(!store.isLoading());
    }

    void staleLoadLeavesCurrentLoadRunning() {
        TestStore store;
        Gate before, after;
        bool beforeDone = false, afterDone = false;
        auto stale = track(store.load(&before, 1), &beforeDone);
        store.reset();
        auto current = track(store.load(&after, 2), &afterDone);
        // The stale load ends first and must neither set the value nor clear isLoading, since the
        // load started after the reset is still running.
        before.release();
        QTRY_VERIFY(beforeDone);
        QVERIFY(store.isLoading());
        QCOMPARE(store.value, std::nullopt);
        after.release();
        QTRY_VERIFY(afterDone);
        QCOMPARE(store.value, std::optional<int>(2));
        QVERIFY(!store.isLoading());
    }

    void actionOutcomes_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("reload");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<std::optional<QString>>("actionError");
        QTest::newRow("both succeed") << int(Outcome::Value) << int(Outcome::Value) << true
                                      << std::optional<int>(9) << std::optional<QString>();
        QTest::newRow("change fails, no reload") << int(Outcome::Failure) << int(Outcome::Value) << false
                                                 << std::optional<int>(1) << std::optional<QString>(kFailure);
        QTest::newRow("reload fails") << int(Outcome::Value) << int(Outcome::Failure) << false
                                      << std::optional<int>(1) << std::optional<QString>(kFailure);
        QTest::newRow("cancelled change") << int(Outcome::Cancelled) << int(Outcome::Value) << false
                                          << std::optional<int>(1) << std::optional<QString>();
    }
    void actionOutcomes() {
        QFETCH(int, change);
        QFETCH(int, reload);
        QFETCH(bool, succeeded);
        QFETCH(std::optional<int>, value);
        QFETCH(std::optional<QString>, actionError);

        TestStore store;
        store.value = 1;
        // An earlier action error, which starting the action must clear before either gate opens.
        store.setActionError(QStringLiteral("earlier"));
        Gate changeGate, reloadGate;
        bool done = false, result = false;
        auto running =
            track(store.act(&changeGate, Outcome(change), &reloadGate, Outcome(reload), 9), &done, &result);
        QCOMPARE(store.actionError(), std::nullopt);
        changeGate.release();
        // When the change failed no reload waits on this gate; releasing it only sets isOpen.
        reloadGate.release();
        QTRY_VERIFY(done);
        QCOMPARE(result, succeeded);
        QCOMPARE(store.value, value);
        QCOMPARE(store.actionError(), actionError);
        QVERIFY(!store.isLoading()); // actions leave the loading flag alone
    }

    void resetDropsActionInFlight() {
        TestStore store;
        Gate changeGate, reloadGate;
        bool done = false, result = true;
        auto running =
            track(store.act(&changeGate, Outcome::Value, &reloadGate, Outcome::Failure, 9), &done, &result);
        changeGate.release();
        // The change has succeeded but the reset comes before the reload, so the reload's failure
        // belongs to an old generation: the result is false, yet no action error is recorded.
        store.reset();
        reloadGate.release();
        QTRY_VERIFY(done);
        QVERIFY(!result);
        QCOMPARE(store.value, std::nullopt);
        QCOMPARE(store.actionError(), std::nullopt);
    }

    void errorTextsNotifyOnlyOnChange() {
        TestStore store;
        QSignalSpy actionSpy(&store, &ActionStore::actionErrorChanged);
        QSignalSpy loadSpy(&store, &Store::loadErrorChanged);
        // A reset on a store with no errors sends no signals; setting the same text twice notifies
        // once, and a reset that clears it notifies again.
        store.reset();
        QCOMPARE(actionSpy.count(), 0);
        QCOMPARE(loadSpy.count(), 0);
        store.setActionError(QStringLiteral("x"));
        store.setActionError(QStringLiteral("x"));
        QCOMPARE(actionSpy.count(), 1);
        store.reset();
        QCOMPARE(actionSpy.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestStoreBase)
#include "tst_store.moc"
