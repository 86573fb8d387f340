// Screens given a list of 100,000 elements by a service that ignores the limit it was asked
// for: the profile's workspaces, the audit log, the administration overview, the marketplace
// and the tools. Each run opens the screen against the in-process development service and
// waits until the list is shown and painted.
//
// Goal: the window keeps answering, so the counter is the longest single event the GUI thread
// handled meanwhile (what a user sees as a freeze), at most 100 ms. Most of the wall time is
// the service building and compressing the answer on its own threads.
//
// BM_Members: the members screen of a workspace with 100,000 members and 100,000 pending
// invitations, opened until painted (longest_event_ms), then reloaded with the same people
// (reload_longest_event_ms: the list changes by difference).
// longest_gui_cpu_ms: the GUI thread's own CPU time in its longest event, opening (and for the
// members reloading); BM_Marketplace/1 and BM_Members/1 run beside as many busy processes as
// cores (goal there: 50 ms at most: the GUI thread falling behind must not do more per event).
// BM_LongTexts/<screen>: the audit log, the marketplace, the tools and the library whose
// elements' names and descriptions are a megabyte long: opened until painted
// (longest_event_ms), then the pointer moved over each row shown, each hover repainting its
// rows (hover_longest_event_ms). Goal for both: one 16 ms frame.
#include "BusyLoad.h"
#include "EventTimingApplication.h"
#include "admin/AdminOverviewView.h"
#include "agentsettings/marketplace/MarketplaceCatalogView.h"
#include "agentsettings/quelmsettings/LibraryView.h"
#include "agentsettings/quelmsettings/ToolsView.h"
#include "appstate/AppState.h"
#include "appstate/SessionWorkflows.h"
#include "conversation/CacheQueue.h"
#include "devservice/DevService.h"
#include "devservice/LongLists.h"
#include "service/APIClient.h"
#include "service/HTTP.h"
#include "support/MemoryTokenStore.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "stores/workspace/WorkspaceStore.h"
#include "workspace/audit/WorkspaceAuditView.h"
#include "workspace/members/MembersListModel.h"
#include "workspace/members/WorkspaceMembersView.h"
#include "workspace/profile/ProfileView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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

// The list view of the screen with at least `rows` rows, shown; or null.
QAbstractItemView* shownList(QWidget& screen, int rows) {
    for (QAbstractItemView* view : screen.findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && view->model() && view->model()->rowCount() >= rows) {
            return view;
        }
    }
    return nullptr;
}

// A list of the screen shows many rows: a list view's, or the profile's workspace rows.
bool listShown(QWidget& screen) {
    if (shownList(screen, 101)) {
        return true;
    }
    static const QRegularExpression membership(QStringLiteral("^membership:"));
    const QList<QWidget*> rows = screen.findChildren<QWidget*>(membership);
    return rows.size() > 10 && rows.first()->isVisible();
}

using Screen = std::function<QWidget*(AppState&)>;

// loaded: beside as many busy processes as cores.
void openWithLongList(benchmark::State& state, const Screen& make, bool loaded = false) {
    application();
    service();
    std::optional<BusyLoad> load;
    if (loaded) {
        load.emplace();
    }
    std::vector<qint64> longestNs;
    std::vector<qint64> longestCpuNs;
    for (auto _ : state) {
        state.PauseTiming();
        auto appState = signedInState();
        std::unique_ptr<QWidget> screen(make(*appState));
        screen->resize(700, 800);
        application().longestEventNs = 0;
        application().longestEventCpuNs = 0;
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
        }, 120000);
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the list never showed");
            break;
        }
        longestNs.push_back(application().longestEventNs);
        longestCpuNs.push_back(application().longestEventCpuNs);
        screen.reset();
        appState.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (!longestNs.empty()) {
        std::sort(longestNs.begin(), longestNs.end());
        state.counters["longest_event_ms"] = double(longestNs[longestNs.size() / 2]) / 1e6;
        std::sort(longestCpuNs.begin(), longestCpuNs.end());
        state.counters["longest_gui_cpu_ms"] = double(longestCpuNs[longestCpuNs.size() / 2]) / 1e6;
    }
}

void BM_Memberships(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new ProfileView(s.profile(), *s.workflows()); });
}

void BM_AuditLog(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new WorkspaceAuditView(s.workspace(), QStringLiteral("acme")); });
}

void BM_AdminOverview(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new AdminOverviewView(s.admin()); });
}

void BM_Marketplace(benchmark::State& state) {
    openWithLongList(
        state, [](AppState& s) { return new MarketplaceCatalogView(s.marketplace()); }, state.range(0) != 0);
}

void BM_Tools(benchmark::State& state) {
    openWithLongList(state, [](AppState& s) { return new ToolsView(s.quelmSettings()); });
}

// The median of the runs' figures, as a counter.
void reportMedian(benchmark::State& state, const char* name, std::vector<qint64> ns) {
    if (!ns.empty()) {
        std::sort(ns.begin(), ns.end());
        state.counters[name] = double(ns[ns.size() / 2]) / 1e6;
    }
}

// Shows the screen and waits until its list of at least `rows` rows has been painted.
bool showAndPaint(QWidget& screen, int rows) {
    screen.show();
    bool painted = false;
    return waitFor([&] {
        if (!painted && shownList(screen, rows)) {
            QTimer::singleShot(0, &screen, [&] {
                screen.repaint();
                painted = true;
            });
            return false;
        }
        return painted;
    }, 120000);
}

void BM_Members(benchmark::State& state) {
    application();
    service();
    static const bool scripted = [] {
        dev::longlists::answerLong(
            service(), {"members", "/v1/workspaces/acme/members", {QStringList{"members"}}}, kElements);
        dev::longlists::answerLong(
            service(), {"invites", "/v1/workspaces/acme/invites", {QStringList{"invites"}}}, kElements);
        return true;
    }();
    (void)scripted;
    std::optional<BusyLoad> load;
    if (state.range(0) != 0) {
        load.emplace();
    }
    std::vector<qint64> openNs;
    std::vector<qint64> reloadNs;
    std::vector<qint64> cpuNs;
    for (auto _ : state) {
        state.PauseTiming();
        auto appState = signedInState();
        WorkspaceStore* store = appState->workspace();
        auto screen = std::make_unique<WorkspaceMembersView>(store, QStringLiteral("acme"));
        screen->resize(700, 800);
        application().longestEventNs = 0;
        application().longestEventCpuNs = 0;
        state.ResumeTiming();
        const bool shown = showAndPaint(*screen, 2 * kElements);
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the members never showed");
            break;
        }
        MembersListModel* model = screen->model();
        const auto settled = [store, model] { return !store->isLoading() && !model->isComparing(); };
        waitFor(settled, 120000);
        openNs.push_back(application().longestEventNs);
        application().longestEventNs = 0;
        state.ResumeTiming();
        // The same people again, as after any action on a row.
        auto reload = store->loadMembers(QStringLiteral("acme"));
        waitFor(settled, 120000);
        state.PauseTiming();
        reloadNs.push_back(application().longestEventNs);
        cpuNs.push_back(application().longestEventCpuNs);
        screen.reset();
        appState.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportMedian(state, "longest_event_ms", openNs);
    reportMedian(state, "reload_longest_event_ms", reloadNs);
    reportMedian(state, "longest_gui_cpu_ms", cpuNs);
}

constexpr int kLongTextElements = 12;
constexpr qsizetype kLongText = 1024 * 1024;

void openWithLongTexts(benchmark::State& state, const dev::longlists::ListRoute& route, const Screen& make) {
    application();
    service();
    dev::longlists::answerWithLongTexts(service(), route, kLongTextElements, kLongText);
    std::vector<qint64> openNs;
    std::vector<qint64> hoverNs;
    for (auto _ : state) {
        state.PauseTiming();
        auto appState = signedInState();
        std::unique_ptr<QWidget> screen(make(*appState));
        screen->resize(700, 800);
        application().longestEventNs = 0;
        state.ResumeTiming();
        const bool shown = showAndPaint(*screen, kLongTextElements);
        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the list never showed");
            break;
        }
        openNs.push_back(application().longestEventNs);
        // The pointer over each row in turn: the row it leaves and the row it enters repaint.
        QAbstractItemView* list = shownList(*screen, kLongTextElements);
        QWidget* viewport = list->viewport();
        bool painted = false;
        application().afterPaint = [&painted, viewport](QObject* widget) {
            if (widget == viewport) {
                painted = true;
            }
        };
        application().longestEventNs = 0;
        state.ResumeTiming();
        QPoint from(viewport->width() / 2, 1);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            if (!rect.isValid() || rect.top() > viewport->height()) {
                break;
            }
            const QPoint to(viewport->width() / 2, rect.center().y());
            painted = false;
            QCoreApplication::postEvent(
                viewport, new QHoverEvent(QEvent::HoverMove, to, viewport->mapToGlobal(to), from));
            QCoreApplication::postEvent(viewport,
                                        new QMouseEvent(QEvent::MouseMove, to, viewport->mapToGlobal(to),
                                                        Qt::NoButton, Qt::NoButton, Qt::NoModifier));
            waitFor([&painted] { return painted; }, 120000);
            from = to;
        }
        state.PauseTiming();
        application().afterPaint = nullptr;
        hoverNs.push_back(application().longestEventNs);
        screen.reset();
        appState.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportMedian(state, "longest_event_ms", openNs);
    reportMedian(state, "hover_longest_event_ms", hoverNs);
}

void BM_LongTexts_AuditLog(benchmark::State& state) {
    openWithLongTexts(
        state, {"audit log", "/v1/workspaces/acme/audit", {QStringList{"entries"}}},
        [](AppState& s) { return new WorkspaceAuditView(s.workspace(), QStringLiteral("acme")); });
}

void BM_LongTexts_Marketplace(benchmark::State& state) {
    openWithLongTexts(state, {"marketplace", "/v1/marketplace/catalog", {QStringList{"entries"}}},
                      [](AppState& s) { return new MarketplaceCatalogView(s.marketplace()); });
}

void BM_LongTexts_Tools(benchmark::State& state) {
    openWithLongTexts(state, {"tools", "/v1/quelm/tools", {QStringList{"groups", "0", "tools"}}},
                      [](AppState& s) { return new ToolsView(s.quelmSettings()); });
}

void BM_LongTexts_Library(benchmark::State& state) {
    openWithLongTexts(state, {"library", "/v1/settings/skills", {QStringList()}},
                      [](AppState& s) { return new LibraryView(s.quelmSettings()); });
}

} // namespace

BENCHMARK(BM_Memberships)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AuditLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AdminOverview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Marketplace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Tools)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Members)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongTexts_AuditLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongTexts_Marketplace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongTexts_Tools)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongTexts_Library)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    application();
    HTTP::setTimeoutMs(120000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
