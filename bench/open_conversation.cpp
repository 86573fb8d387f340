// Opening a long conversation on the chat screen: 1,000 stored messages (prose, lists, code
// blocks, tool calls) are fetched and put on a shown ChatView (offscreen). Reported: the time
// from the new transcript arriving in the state until the bottom screen is laid out (the
// fetch itself is not counted), and how many rows were built: only those near the end.
// BM_OpenConversationLongAnswer does the same with a conversation whose last answer is the
// 100 KB answer of the Markdown benchmark.
//
// Run: build/bench/open_conversation

#include "BenchAnswer.h"
#include "ChatBenchSupport.h"

#include "chat/MessageList.h"

#include <benchmark/benchmark.h>

using namespace quelm;
using namespace quelm::bench;

namespace {

void openConversation(benchmark::State& bm, const QString& lastAnswer) {
    const int messages = static_cast<int>(bm.range(0));
    const QString prefix = lastAnswer.isEmpty() ? QStringLiteral("open") : QStringLiteral("open-long");
    ChatBench bench;
    addConversation(*bench.service, QStringLiteral("%1-a-%2").arg(prefix).arg(messages), messages,
                    lastAnswer);
    addConversation(*bench.service, QStringLiteral("%1-b-%2").arg(prefix).arg(messages), messages,
                    lastAnswer);
    // Connected before the screen exists, so it runs before the screen's own handler.
    QElapsedTimer sinceTranscript;
    QObject::connect(bench.state.get(), &AppState::transcriptReset, bench.state.get(),
                     [&sinceTranscript] { sinceTranscript.start(); });
    bench.showView();
    bool useA = true;
    int built = 0;
    for (auto _ : bm) {
        runTask(bench.state->openConversation(useA ? QStringLiteral("%1-a-%2").arg(prefix).arg(messages)
                                                   : QStringLiteral("%1-b-%2").arg(prefix).arg(messages)));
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

void BM_OpenConversation(benchmark::State& bm) {
    openConversation(bm, QString());
}

void BM_OpenConversationLongAnswer(benchmark::State& bm) {
    openConversation(bm, bench::longAnswer());
}

} // namespace

BENCHMARK(BM_OpenConversation)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenConversationLongAnswer)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_MAIN();
