// Resident memory given back once what was shown is gone. BM_LeaveAdminUsers opens the
// administration console's user list at 20,000 users (fetched from the in-process development
// service), then leaves the console for the chat; BM_NewChatAfterLongConversation opens a
// 5,000-message conversation on a shown chat screen, then starts a new chat. Each run ends when
// the program has handed the freed memory back to the system.
//
// Reported, in MiB of resident memory (/proc/self/status): before the first run (rss_cold), after
// it (rss_before: the first run also fills what stays for good, such as the fonts' glyphs and the
// in-process service's generated fixtures, which are not the client's), while the list or the
// conversation is shown (rss_shown, the largest) and after the last run (rss_after).
// Goal: rss_after within 5 MiB of rss_before.
//
// Run: build/bench/memory_release

#include "ChatBenchSupport.h"

#include "admin/AdminUsersView.h"
#include "app/AllocatorPolicy.h"
#include "appstate/MemoryTrimmer.h"
#include "ui/AsyncContentView.h"

#include <QListView>

#include <benchmark/benchmark.h>

using namespace quelm;
using namespace quelm::bench;

namespace {

// Counts the trims of the state's trimmer, so that a run waits for the one its release asked for.
struct TrimCounter {
    int count = 0;
    explicit TrimCounter(AppState& state) {
        QObject::connect(state.findChild<MemoryTrimmer*>(), &MemoryTrimmer::trimmed,
                         [this] { ++count; });
    }
};

void report(benchmark::State& bm, double cold, double before, double shown, double after) {
    bm.counters["rss_cold_mib"] = cold;
    bm.counters["rss_before_mib"] = before;
    bm.counters["rss_shown_mib"] = shown;
    bm.counters["rss_after_mib"] = after;
    bm.counters["rss_kept_mib"] = after - before;
}

void BM_LeaveAdminUsers(benchmark::State& bm) {
    ChatBench bench;
    bench.showView();
    TrimCounter trims(*bench.state);
    const double cold = residentMiB();
    double before = 0;
    double shown = 0;
    for (auto _ : bm) {
        bench.state->setSelectedSection(AppState::Section::Admin);
        {
            AdminUsersView view(bench.state->admin());
            view.resize(520, 800);
            view.show();
            if (!waitFor([&] {
                    auto* list = view.container()->findChild<QListView*>();
                    return list && list->isVisible() && list->model()->rowCount() >= 20000;
                })) {
                bm.SkipWithError("the users never showed");
                return;
            }
            settle();
            shown = std::max(shown, residentMiB());
        }
        const int trimsBefore = trims.count;
        bench.state->setSelectedSection(AppState::Section::Chat);
        if (!waitFor([&] { return trims.count > trimsBefore; })) {
            bm.SkipWithError("nothing was handed back");
            return;
        }
        settle();
        if (before == 0) {
            before = residentMiB();
        }
    }
    report(bm, cold, before, shown, residentMiB());
}

void BM_NewChatAfterLongConversation(benchmark::State& bm) {
    ChatBench bench;
    addConversation(*bench.service, QStringLiteral("memory-5000"), 5000);
    bench.showView();
    TrimCounter trims(*bench.state);
    const double cold = residentMiB();
    double before = 0;
    double shown = 0;
    for (auto _ : bm) {
        runTask(bench.state->openConversation(QStringLiteral("memory-5000")));
        settleAnimations(bench.view.get());
        settle();
        if (bench.state->messages().size() != 5000) {
            bm.SkipWithError("the conversation did not open");
            return;
        }
        shown = std::max(shown, residentMiB());
        const int trimsBefore = trims.count;
        bench.state->newConversation();
        if (!waitFor([&] { return trims.count > trimsBefore; })) {
            bm.SkipWithError("nothing was handed back");
            return;
        }
        settleAnimations(bench.view.get());
        settle();
        if (before == 0) {
            before = residentMiB();
        }
    }
    report(bm, cold, before, shown, residentMiB());
}

} // namespace

BENCHMARK(BM_LeaveAdminUsers)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_NewChatAfterLongConversation)->Unit(benchmark::kMillisecond)->Iterations(4);

int main(int argc, char** argv) {
    // As the program does before anything allocates: what it releases is measured under its policy.
    AllocatorPolicy::keepLargeBlocksReturnable();
    application();
    HTTP::setTimeoutMs(60000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
