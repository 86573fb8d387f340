// The administration console's user list at 20,000 users: from the service's answer to a shown,
// painted, scrollable list (the transfer over loopback, decoding, the model reset and the
// first paint), decoding alone, and one scroll step with its repaint. The list must show
// within a few frames and a scroll step must fit in one 16 ms frame.
#include "admin/AdminUsersView.h"
#include "admin/store/AdminStore.h"
#include "appstate/AppState.h"
#include "conversation/CacheQueue.h"
#include "devservice/AdminFixtures.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "service/auth/MemoryTokenStore.h"
#include "service/json/JSONDecoder.h"
#include "ui/AsyncContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quelm;

namespace {

QApplication& application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "admin_lists";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The service answers the users route with a body made once, so an iteration measures the
// client, not the generation of the fixtures.
struct Service {
    dev::DevService service;
    QByteArray body;

    Service() {
        body = service.withState([](dev::DevState& s) { return dev::admin::usersBody(s); });
        dev::ScriptedResponse r;
        r.body = body.toStdString();
        service.script("GET", "/v1/admin/users", r);
        service.start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
    }
};

Service& service() {
    static Service* s = new Service;
    return *s;
}

// A signed-in state holding a token the service accepts.
std::unique_ptr<AppState> signedInState() {
    auto state =
        std::make_unique<AppState>(std::make_shared<MemoryTokenStore>(), std::make_shared<CacheQueue>());
    state->api()->setAccessToken(QString::fromStdString(service().service.issueTokens().first));
    return state;
}

QListView* listOf(AdminUsersView& view) {
    return view.container()->findChild<QListView*>();
}

// The list is on screen with the users in it. "Not loading" alone also holds before the load
// has started, when the list is hidden and empty and a repaint does nothing.
bool shown(AdminUsersView& view) {
    QListView* list = listOf(view);
    return list && list->isVisible() && list->model()->rowCount() > 0;
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_UsersAnswerToShownList(benchmark::State& state) {
    application();
    service();
    auto appState = signedInState();
    for (auto _ : state) {
        state.PauseTiming();
        appState->admin()->reset();
        AdminUsersView view(*appState);
        view.resize(520, 800);
        view.show();
        // The screen starts its load on the next turn; the clock runs from there.
        state.ResumeTiming();
        if (!waitFor([&] { return shown(view); })) {
            state.SkipWithError("the users never arrived");
            break;
        }
        listOf(view)->viewport()->repaint();
        benchmark::DoNotOptimize(listOf(view)->model()->rowCount());
        state.PauseTiming();
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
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
    AdminUsersView view(*appState);
    view.resize(520, 800);
    view.show();
    if (!waitFor([&] { return shown(view); })) {
        state.SkipWithError("the users never arrived");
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
}

} // namespace

BENCHMARK(BM_UsersAnswerToShownList)->Unit(benchmark::kMillisecond)->Iterations(10);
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
