// Very long texts from the service on screen: the longest single event the GUI thread handles
// (what a user sees as a stall) while a megabyte error page is shown, and while the
// integrations screen shows accounts whose names are a megabyte long.
//
// BM_ErrorBodyShown: a 502 answer with a 1 MB HTML body becomes the request's error and is shown
// where errors are shown: /0 a screen's error view (every screen's failed load), /1 the chat's
// error banner. From the error's arrival until it is painted.
// BM_IntegrationsLongNames: the integrations screen against the in-process development service,
// whose providers answer with 1 MB account names; from the screen's request until the accounts
// are painted.
// BM_LinksAfterLongDraft: ten new-chat links, each with a few words, handed to the app while the
// chat screen's composer holds a 100 KB draft; each link's text goes after the draft. From each
// link until the composer is painted: the longest event of the ten, and the GUI thread's CPU
// time per link.
//
// Goal: no event over 100 ms.
#include "EventTimingApplication.h"
#include "agentsettings/integrations/IntegrationsView.h"
#include "stores/agentsettings/QuelmSettingsStore.h"
#include "appstate/AppState.h"
#include "chat/ChatServices.h"
#include "chat/ChatView.h"
#include "chat/ErrorBanner.h"
#include "chat/FeedbackVoteStore.h"
#include "chat/TimestampTicker.h"
#include "media/MediaLoader.h"
#include "conversation/CacheQueue.h"
#include "devservice/AgentState.h"
#include "devservice/DevService.h"
#include "service/APIClient.h"
#include "support/MemoryTokenStore.h"
#include "core/Tasks.h"
#include "core/errors/APIError.h"
#include "ui/AsyncContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace quelm;

namespace {

QByteArray errorPage() {
    QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1><p>";
    while (page.size() < 1024 * 1024) {
        page += "The upstream server did not answer in time. ";
    }
    return page + "</p></body></html>";
}

QString longName() {
    QString name = QStringLiteral("account");
    while (name.size() < 1024 * 1024) {
        name += QStringLiteral(" very long name");
    }
    return name;
}

// Whether the widget startMeasuring named has been painted since.
bool watchedPainted = false;

void startMeasuring(const QString& watched) {
    application().longestEventNs = 0;
    watchedPainted = false;
    application().afterPaint = [watched](QObject* widget) {
        if (widget->objectName() == watched) {
            watchedPainted = true;
        }
    };
}

// The median over the runs of each run's longest event: on a shared machine a single run's
// longest event is mostly the scheduler's.
void reportLongest(benchmark::State& state, std::vector<qint64> longestNs) {
    if (!longestNs.empty()) {
        std::sort(longestNs.begin(), longestNs.end());
        state.counters["longest_event_ms"] = double(longestNs[longestNs.size() / 2]) / 1e6;
    }
}

void BM_ErrorBodyShown(benchmark::State& state) {
    application();
    const bool banner = state.range(0) == 1;
    const QByteArray page = errorPage();
    std::vector<qint64> longestNs;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QWidget> view;
        std::function<void(const QString&)> show;
        if (banner) {
            auto* errorBanner = new ErrorBanner();
            view.reset(errorBanner);
            show = [errorBanner](const QString& message) { errorBanner->setMessage(message); };
        } else {
            auto* content = new AsyncContentView(AsyncContentView::State::loading(),
                                                 [](QWidget* parent) { return new QWidget(parent); });
            view.reset(content);
            show = [content](const QString& message) {
                AsyncContentView::State s;
                s.error = message;
                content->setState(std::move(s));
            };
        }
        view->resize(700, 500);
        view->show();
        QCoreApplication::processEvents();
        startMeasuring(banner ? QStringLiteral("errorMessage") : QStringLiteral("unavailableDescription"));
        state.ResumeTiming();
        // From an event of its own, as a reply's end reaches the app.
        QTimer::singleShot(0, view.get(),
                           [&show, &page] { show(APIError::fromResponse(502, page).description()); });
        if (!waitFor([] { return watchedPainted; })) {
            state.SkipWithError("the error never showed");
            break;
        }
        state.PauseTiming();
        longestNs.push_back(application().longestEventNs);
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportLongest(state, longestNs);
}
BENCHMARK(BM_ErrorBodyShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Service {
    dev::DevService service;

    Service() {
        const QString name = longName();
        service.withState([&](dev::DevState& s) {
            dev::agentState(s).insert(
                "integrations", QJsonObject{
                                    {"google", QJsonObject{{"connected", true}, {"quelm_email", name}}},
                                    {"slack", QJsonObject{{"connected", true}, {"team_name", name}}},
                                    {"notion", QJsonObject{{"connected", true}, {"workspace_name", name}}},
                                    {"github", QJsonObject{{"connected", true}, {"account_login", name}}},
                                    {"hubspot", QJsonObject{{"connected", true}, {"hub_domain", name}}},
                                    {"chatwork", QJsonObject{{"connected", true}, {"account_name", name}}},
                                    {"x", QJsonObject{{"connected", true}, {"username", name}}},
                                });
        });
        service.start();
        qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
    }
};

// One for the program: the API base URL is fixed at its first use.
Service& sharedService() {
    static Service* service = new Service;
    return *service;
}

void BM_IntegrationsLongNames(benchmark::State& state) {
    application();
    Service* service = &sharedService();
    auto appState = std::make_unique<AppState>(std::make_shared<test::MemoryTokenStore>(),
                                               std::make_shared<CacheQueue>());
    appState->api()->setAccessToken(QString::fromStdString(service->service.issueTokens().first));
    std::vector<qint64> longestNs;
    for (auto _ : state) {
        state.PauseTiming();
        appState->quelmSettings()->reset();
        IntegrationsView view(appState->quelmSettings());
        view.resize(700, 900);
        startMeasuring(QStringLiteral("accountValue"));
        state.ResumeTiming();
        // The screen starts its load on the next turn, as when the user opens it.
        view.show();
        if (!waitFor([] { return watchedPainted; })) {
            state.SkipWithError("the accounts never showed");
            break;
        }
        state.PauseTiming();
        longestNs.push_back(application().longestEventNs);
        view.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportLongest(state, longestNs);
}
BENCHMARK(BM_IntegrationsLongNames)->Unit(benchmark::kMillisecond)->Iterations(5);

double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_LinksAfterLongDraft(benchmark::State& state) {
    application();
    sharedService();
    auto appState = std::make_unique<AppState>(std::make_shared<test::MemoryTokenStore>(),
                                               std::make_shared<CacheQueue>());
    MediaLoader media;
    FeedbackVoteStore votes;
    TimestampTicker ticker;
    const ChatServices services{media, votes, ticker};
    auto view = std::make_unique<ChatView>(*appState, *appState->session(), appState->quelmSettings(), services);
    view->resize(900, 800);
    view->show();
    QString draft;
    for (int line = 0; draft.size() < 100 * 1024; ++line) {
        draft += QStringLiteral("Line %1 of a long draft, kept while links add their text after it.\n").arg(line);
    }
    constexpr int kLinks = 10;
    std::vector<qint64> longestNs;
    std::vector<double> cpuMsPerLink;
    for (auto _ : state) {
        state.PauseTiming();
        appState->setInputDraft(draft);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const double cpuBefore = threadMs();
        startMeasuring(QStringLiteral("composerInput"));
        application().afterPaint = [](QObject* widget) {
            if (widget->parent() && widget->parent()->objectName() == QLatin1String("composerInput")) {
                watchedPainted = true;
            }
        };
        state.ResumeTiming();
        for (int i = 1; i <= kLinks; ++i) {
            watchedPainted = false;
            // In an event of its own, as a link handed over by a second start reaches the app.
            AppState* s = appState.get();
            startTask(s, [s, i] { return s->handleURL(QUrl(QStringLiteral("quelm://new?text=Link%20%1").arg(i))); });
            if (!waitFor([] { return watchedPainted; })) {
                state.SkipWithError("the composer never showed the link's text");
                break;
            }
        }
        state.PauseTiming();
        longestNs.push_back(application().longestEventNs);
        cpuMsPerLink.push_back((threadMs() - cpuBefore) / kLinks);
        if (!appState->inputDraft().endsWith(QStringLiteral("\n\nLink %1").arg(kLinks))) {
            state.SkipWithError("the draft lost a link's text");
        }
        state.ResumeTiming();
    }
    reportLongest(state, longestNs);
    if (!cpuMsPerLink.empty()) {
        std::sort(cpuMsPerLink.begin(), cpuMsPerLink.end());
        state.counters["gui_cpu_ms_per_link"] = cpuMsPerLink[cpuMsPerLink.size() / 2];
    }
    application().afterPaint = nullptr;
    view.reset();
    appState.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_LinksAfterLongDraft)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
