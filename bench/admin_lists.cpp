// The administration console's user list at 20,000 users.
//
// BM_AnswerToShownList is the client's share: the answer's bytes, made once outside the clock,
// wait at the service with the screen already up and its own load asked; the clock starts as
// they are let go, and runs while they cross loopback and go the way of any answer (decoding on
// a worker, the store, the model, the view) until the list is painted and scrollable.
// BM_RequestToShownList is the same end to end, from the screen's
// request through the in-process development service over loopback; most of its time is the
// service compressing the answer. BM_DecodeUsers is the decoding alone, BM_ScrollStep one
// scroll step with its repaint.
//
// Goals: the list shows within a few frames and a scroll step fits in one 16 ms frame, so the
// counters give the answer's time in 60 Hz frames and the longest single event the GUI thread
// handled meanwhile (what a user would see as a stall).
#include "EventTimingApplication.h"
#include "admin/AdminUsersView.h"
#include "stores/admin/AdminStore.h"
#include "appstate/AppState.h"
#include "conversation/CacheQueue.h"
#include "devservice/AdminFixtures.h"
#include "devservice/DevService.h"
#include "devservice/Gate.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "support/MemoryTokenStore.h"
#include "service/json/JSONDecoder.h"
#include "ui/AsyncContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace quelm;

namespace {

const char* kUsers = "/v1/admin/users";

// Whether the user list has been painted since the clock started.
bool listPainted = false;

// The service answers the users route with a body made once, so an iteration measures the
// client, not the generation of the fixtures.
struct Service {
    dev::DevService service;
    QByteArray body;

    Service() {
        body = service.withState([](dev::DevState& s) { return dev::admin::usersBody(s); });
        answerWithBody();
        service.start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
    }

    void answerWithBody() {
        dev::ScriptedResponse r;
        r.body = body.toStdString();
        service.script("GET", kUsers, r);
    }
};

Service& service() {
    static Service* s = new Service;
    return *s;
}

// While it lives, the screen's loads of the users wait at a gate, so that the screen shows its
// spinner as while the service works on the answer, until the gate lets one go with `body`.
struct HeldLoads {
    std::shared_ptr<dev::Gate> gate = std::make_shared<dev::Gate>();

    explicit HeldLoads(const QByteArray& body) {
        dev::ScriptedResponse held;
        held.body = body.toStdString();
        held.gate = gate;
        service().service.script("GET", kUsers, held);
    }
    ~HeldLoads() {
        service().service.clearScripts();
        service().answerWithBody();
    }
};

// A signed-in state holding a token the service accepts.
std::unique_ptr<AppState> signedInState() {
    auto state = std::make_unique<AppState>(std::make_shared<test::MemoryTokenStore>(),
                                            std::make_shared<CacheQueue>());
    state->api()->setAccessToken(QString::fromStdString(service().service.issueTokens().first));
    return state;
}

QListView* listOf(AdminUsersView& view) {
    return view.container()->findChild<QListView*>();
}

// The list is on screen with the users in it, painted since the clock started, and its scroll
// bar spans the rows.
bool shownAndScrollable(AdminUsersView& view) {
    QListView* list = listOf(view);
    return list && list->isVisible() && list->model()->rowCount() > 0 && listPainted &&
           list->verticalScrollBar()->maximum() > 0;
}

void startMeasuring() {
    application().longestEventNs = 0;
    listPainted = false;
    application().afterPaint = [](QObject* widget) {
        if (widget->parent() && widget->parent()->objectName() == QLatin1String("adminUsersList")) {
            listPainted = true;
        }
    };
}

// The mean time in frames, and the median over the runs of each run's longest event: on a
// machine shared with other work a single run's longest event is mostly the scheduler's.
void reportFrames(benchmark::State& state, qint64 totalNs, std::vector<qint64> longestNs) {
    const double runs = double(state.iterations());
    state.counters["frames"] = double(totalNs) / runs / 16.667e6;
    if (!longestNs.empty()) {
        std::sort(longestNs.begin(), longestNs.end());
        state.counters["longest_event_ms"] = double(longestNs[longestNs.size() / 2]) / 1e6;
    }
}

void BM_AnswerToShownList(benchmark::State& state) {
    application();
    service();
    auto appState = signedInState();
    AdminStore* store = appState->admin();
    HeldLoads held(service().body);
    const std::shared_ptr<dev::Gate>& gate = held.gate;
    qint64 totalNs = 0;
    std::vector<qint64> longestNs;
    int arrivals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store->reset();
        AdminUsersView view(appState->admin());
        view.resize(520, 800);
        view.show();
        ++arrivals;
        if (!waitFor([&] {
                return gate->arrivals() == arrivals &&
                       view.container()->shown() == AsyncContentView::Shown::Loading;
            })) {
            state.SkipWithError("the screen never asked for the users");
            break;
        }
        startMeasuring();
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        gate->release();
        if (!waitFor([&] { return shownAndScrollable(view); })) {
            state.SkipWithError("the users never showed");
            break;
        }
        state.PauseTiming();
        totalNs += clock.nsecsElapsed();
        longestNs.push_back(application().longestEventNs);
        benchmark::DoNotOptimize(listOf(view)->model()->rowCount());
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportFrames(state, totalNs, longestNs);
}

void BM_RequestToShownList(benchmark::State& state) {
    application();
    service();
    auto appState = signedInState();
    qint64 totalNs = 0;
    std::vector<qint64> longestNs;
    for (auto _ : state) {
        state.PauseTiming();
        appState->admin()->reset();
        AdminUsersView view(appState->admin());
        view.resize(520, 800);
        startMeasuring();
        QElapsedTimer clock;
        clock.start();
        state.ResumeTiming();
        // The screen starts its load on the next turn, as when the user opens it.
        view.show();
        if (!waitFor([&] { return shownAndScrollable(view); })) {
            state.SkipWithError("the users never arrived");
            break;
        }
        state.PauseTiming();
        totalNs += clock.nsecsElapsed();
        longestNs.push_back(application().longestEventNs);
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportFrames(state, totalNs, longestNs);
}

void BM_DecodeUsers(benchmark::State& state) {
    application();
    const QByteArray body = service().body;
    for (auto _ : state) {
        const auto users = sharedJSONDecoder().decode<AdminUsersResponse>(body);
        benchmark::DoNotOptimize(users.users.size());
    }
}

// Three wheel notches down, then back up at the end of the list, each with its repaint.
void BM_ScrollStep(benchmark::State& state) {
    application();
    service();
    auto appState = signedInState();
    AdminUsersView view(appState->admin());
    view.resize(520, 800);
    view.show();
    startMeasuring();
    if (!waitFor([&] { return shownAndScrollable(view); })) {
        state.SkipWithError("the users never showed");
        return;
    }
    QListView* list = listOf(view);
    QScrollBar* bar = list->verticalScrollBar();
    const int step = 3 * 20; // three notches of one small step each
    for (auto _ : state) {
        const int next = bar->value() + step > bar->maximum() ? 0 : bar->value() + step;
        bar->setValue(next);
        list->viewport()->repaint();
    }
    state.counters["rows"] = double(list->model()->rowCount());
    view.hide();
}

} // namespace

BENCHMARK(BM_AnswerToShownList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RequestToShownList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeUsers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    application();
    HTTP::setTimeoutMs(60000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
