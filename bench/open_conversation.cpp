// Opening a long conversation on the chat screen: 1,000 stored messages (prose, lists, code
// blocks, tool calls) are fetched and put on a shown ChatView (offscreen). Reported: the time
// from the new transcript arriving in the state until the bottom screen is laid out (the
// fetch itself is not counted), and how many rows were built: only those near the end.
//
// Run: build/bench/open_conversation

#include "ChatBenchSupport.h"

#include "chat/MessageList.h"

#include <benchmark/benchmark.h>

using namespace quelm;
using namespace quelm::bench;

namespace {

void BM_OpenConversation(benchmark::State& bm) {
    const int messages = static_cast<int>(bm.range(0));
    ChatBench bench;
    addConversation(*bench.service, QStringLiteral("open-a-%1").arg(messages), messages);
    addConversation(*bench.service, QStringLiteral("open-b-%1").arg(messages), messages);
    // Connected before the screen exists, so it runs before the screen's own handler.
    QElapsedTimer sinceTranscript;
    QObject::connect(bench.state.get(), &AppState::transcriptReset, bench.state.get(),
                     [&sinceTranscript] { sinceTranscript.start(); });
    bench.showView();
    bool useA = true;
    int built = 0;
    for (auto _ : bm) {
        runTask(bench.state->openConversation(useA ? QStringLiteral("open-a-%1").arg(messages)
                                                   : QStringLiteral("open-b-%1").arg(messages)));
        settle();
        const double seconds = sinceTranscript.nsecsElapsed() / 1e9;
        bm.SetIterationTime(seconds);
        useA = !useA;
        built = bench.view->messageList()->builtRowCount();
        if (bench.state->messages().size() != messages || !bench.view->messageList()->isShowingEnd()) {
            bm.SkipWithError("the conversation did not open at its end");
            break;
        }
    }
    bm.counters["rows_built"] = built;
    bm.counters["messages"] = messages;
}

} // namespace

BENCHMARK(BM_OpenConversation)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
