// Screens given a list of 100,000 elements by a service that ignores the limit it was asked
// for: the profile's workspaces, the audit log, the administration overview, the marketplace
// and the tools. Each run opens the screen against the in-process development service and
// waits until the list is shown and painted.
//
// Goal: the window keeps answering, so the counter is the longest single event the GUI thread
// handled meanwhile (what a user sees as a freeze), at most 100 ms. Most of the wall time is
// the service building and compressing the answer on its own threads.
#include "EventTimingApplication.h"
#include "admin/AdminOverviewView.h"
#include "agentsettings/marketplace/MarketplaceCatalogView.h"
#include "agentsettings/quelmsettings/ToolsView.h"
#include "appstate/AppState.h"
#include "conversation/CacheQueue.h"
#include "devservice/DevService.h"
#include "devservice/LongLists.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "support/MemoryTokenStore.h"
#include "workspace/audit/WorkspaceAuditView.h"
#include "workspace/profile/ProfileView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace quelm;

namespace {

constexpr int kElements = 100000;

// The service, every list route answering 100,000 elements.
dev::DevService& service() {
    static dev::DevService* s = [] {
        auto* service = new dev::DevService;
        service->start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service->baseUrl()));
        for (const dev::longlists::ListRoute& route : dev::longlists::routes()) {
            dev::longlists::answerLong(*service, route, kElements);
        }
        return service;
    }();
    return *s;
}

std::unique_ptr<AppState> signedInState() {
    auto state = std::make_unique<AppState>(std::make_shared<test::MemoryTokenStore>(),
                                            std::make_shared<CacheQueue>());
    state->api()->setAccessToken(QString::fromStdString(service().issueTokens().first));
    return state;
}

// A list of the screen shows many rows: a list view's, or the profile's workspace rows.
bool listShown(QWidget& screen) {
    for (QAbstractItemView* view : screen.findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->model() && view->model()->rowCount() > 100) {
            return true;
        }
    }
    static const QRegularExpression membership(QStringLiteral("^membership:"));
    const QList<QWidget*> rows = screen.findChildren<QWidget*>(membership);
    return rows.size() > 10 && rows.first()->isVisible();
}

bool waitFor(const std::function<bool()>& done) {
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(120000);
    while (!done()) {
        if (late) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

using Screen = std::function<QWidget*(AppState&)>;

void openWithLongList(benchmark::State& state, const Screen& make) {
    application();
    service();
    std::vector<qint64> longestNs;
    for (auto _ : state) {
        state.PauseTiming();
        auto appState = signedInState();
        std::unique_ptr<QWidget> screen(make(*appState));
        screen->resize(700, 800);
        application().longestEventNs = 0;
        state.ResumeTiming();
        screen->show();
        bool painted = false;
        const bool shown = waitFor([&] {
            if (!painted && listShown(*screen)) {
                // The paint of the list, from an event of its own so that it is timed too.
                QTimer::singleShot(0, screen.get(), [&] {
                    screen->repaint();
                    painted = true;
                });
                return false;
            }
            return painted;
        });
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the list never showed");
            break;
        }
        longestNs.push_back(application().longestEventNs);
        screen.reset();
        appState.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!longestNs.empty()) {
        std::sort(longestNs.begin(), longestNs.end());
        state.counters["longest_event_ms"] = double(longestNs[longestNs.size() / 2]) / 1e6;
    }
}

void BM_Memberships(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new ProfileView(s.profile(), s); });
}

void BM_AuditLog(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new WorkspaceAuditView(s.workspace(), QStringLiteral("acme")); });
}

void BM_AdminOverview(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new AdminOverviewView(s.admin()); });
}

void BM_Marketplace(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new MarketplaceCatalogView(*s.marketplace()); });
}

void BM_Tools(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new ToolsView(*s.quelmSettings()); });
}

} // namespace

BENCHMARK(BM_Memberships)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AuditLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AdminOverview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Marketplace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tools)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    application();
    HTTP::setTimeoutMs(120000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
