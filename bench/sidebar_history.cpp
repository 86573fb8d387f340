// The sidebar's history at 1,000 and 20,000 conversations: building and showing the grouped
// list, and one keystroke of the search (the filter and regrouping plus the repaint it
// causes), also the one that clears the field. A keystroke must fit in one 16 ms frame at
// 20,000 and grow at most linearly. The clock reads local time with TZ unset, as on a usual
// desktop, where every lookup of the system's zone goes to its files.
#include "shell/sidebar/HistoryDelegate.h"
#include "shell/sidebar/HistoryListView.h"
#include "shell/sidebar/HistoryModel.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quelm;

namespace {

QApplication& application() {
    qunsetenv("TZ");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "sidebar_history";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Local time, as the app's own clock.
QDateTime benchNow() {
    return QDateTime(QDate(2025, 6, 18), QTime(12, 0));
}

// Realistic titles and summaries, newest first, one conversation every few hours.
QList<ConversationSummary> history(int count) {
    static const char* const topics[] = {"Quarterly report",     "Trip to Lisbon",       "Regex for invoices",
                                         "Onboarding checklist", "SQL window functions", "Packing list",
                                         "Kubernetes probes",    "Birthday message",     "Lentil curry",
                                         "TCP and UDP"};
    QList<ConversationSummary> list;
    list.reserve(count);
    const QDateTime now = benchNow();
    for (int i = 0; i < count; ++i) {
        ConversationSummary c;
        c.id = QStringLiteral("conv-%1").arg(i);
        c.channel = QStringLiteral("web");
        if (i % 5 != 0) {
            c.title = QStringLiteral("%1 #%2").arg(QLatin1String(topics[i % 10])).arg(i);
        }
        c.summary = QStringLiteral("Notes and follow-ups about %1, part %2")
                        .arg(QString::fromLatin1(topics[(i * 7) % 10]).toLower())
                        .arg(i);
        c.createdAt = now.addSecs(-qint64(i) * 5 * 3600).toUTC().toString(Qt::ISODate);
        list.append(c);
    }
    return list;
}

struct Sidebar {
    HistoryModel model{[] { return benchNow(); }};
    HistoryDelegate delegate;
    HistoryListView view;

    Sidebar() {
        view.setItemDelegate(&delegate);
        view.setHistoryModel(&model);
        view.resize(240, 800);
    }
    void paint() {
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
};

void BM_BuildAndShow(benchmark::State& state) {
    application();
    const QList<ConversationSummary> list = history(int(state.range(0)));
    for (auto _ : state) {
        auto sidebar = std::make_unique<Sidebar>();
        sidebar->model.setConversations(list);
        sidebar->view.show();
        sidebar->paint();
        benchmark::DoNotOptimize(sidebar->model.rowCount());
        state.PauseTiming();
        sidebar.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// Alternates between two queries, as typing and deleting a letter.
void alternateQueries(benchmark::State& state, const QString& first, const QString& second) {
    application();
    Sidebar sidebar;
    sidebar.model.setConversations(history(int(state.range(0))));
    sidebar.view.show();
    sidebar.paint();
    const QString queries[] = {first, second};
    int n = 0;
    for (auto _ : state) {
        sidebar.model.setQuery(queries[n++ % 2]);
        sidebar.paint();
    }
    state.SetComplexityN(state.range(0));
}

// Both queries keep part of the list.
void BM_SearchKeystroke(benchmark::State& state) {
    alternateQueries(state, QStringLiteral("lis"), QStringLiteral("lisb"));
}

// Deleting the only letter brings the whole list back.
void BM_ClearSearch(benchmark::State& state) {
    alternateQueries(state, QStringLiteral("l"), QString());
}

} // namespace

BENCHMARK(BM_BuildAndShow)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SearchKeystroke)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ClearSearch)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv) {
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
