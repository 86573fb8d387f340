// GUI-thread cost of a streamed answer on the chat screen: a transcript of 30, 300 or 1,000
// messages is open in a ChatView (offscreen); then an answer of 2,000 text deltas streams into
// it from the development service. Reported: the GUI thread's CPU time per delta (decoding the
// frame, updating the transcript, the row, its layout and the list). It must not grow with
// the length of the transcript before the answer.
//
// BM_StreamIntoTranscript delivers the deltas in bursts (a 1 ms pause between frames, so several
// arrive per frame). BM_StreamPaced sends one delta every 15 ms, one per frame as a real agent
// streams (second argument 1: the transcript was first scrolled to its top and back, so its
// earlier rows have been built and measured once).
//
// Run: build/bench/chat_stream_ui

#include "ChatBenchSupport.h"

#include "chat/MessageList.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace quelm;
using namespace quelm::bench;

namespace {

constexpr int kDeltas = 2000;
constexpr int kPacedDeltas = 400;
constexpr int kPaceMs = 15;

std::string frameLine(const QJsonObject& frame) {
    return "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
}

// 2,000 deltas of a few words, paragraphs and now and then a list, paced so that they
// arrive one or a few at a time as from a real agent.
void scriptAnswer(dev::DevService& service, int deltas = kDeltas, int pauseMs = 1) {
    dev::ScriptedResponse answer;
    answer.contentType = "text/event-stream";
    answer.headers.push_back({"x-conversation-id", "bench-conversation"});
    static const char* words[] = {"The ",     "sync ",     "service ", "keeps ", "both ", "copies ", "when ",
                                  "**two** ", "machines ", "edit ",    "the ",   "same ", "file. "};
    for (int i = 0; i < deltas; ++i) {
        QString delta = QString::fromLatin1(words[i % 13]);
        if (i % 40 == 39) {
            delta += QStringLiteral("\n\n");
        }
        if (i % 200 == 199) {
            delta += QStringLiteral("- a list item\n- another one\n\n");
        }
        answer.chunks.push_back(frameLine(QJsonObject{{"type", "text-delta"}, {"delta", delta}}));
    }
    answer.chunks.push_back(frameLine(QJsonObject{{"type", "finish"}}));
    answer.chunkPauseMs = pauseMs;
    answer.times = 1;
    service.script("POST", "/v1/chat", answer);
}

// Scrolls the open transcript to its top a screen at a time, then back to its end.
void scrollThroughTranscript(ChatBench& bench) {
    MessageList* list = bench.view->messageList();
    list->setStickToBottom(false);
    QScrollBar* bar = list->verticalScrollBar();
    // Rows the list lets go of are deleted later; outside an event loop, later would be inside
    // the measured answer, so they go now as they would in the running program.
    const auto settleAndDelete = [] {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    while (bar->value() > 0) {
        bar->setValue(std::max(0, bar->value() - list->viewport()->height()));
        settleAndDelete();
    }
    list->jumpToLatest();
    list->scrollToBottom(false);
    settleAndDelete();
}

// Streams an answer of `deltas` deltas, `pauseMs` apart, into each of the benchmark's iterations,
// alternating between two conversations of bm.range(0) messages so that every answer starts on a
// freshly opened transcript. scrolled: the transcript is first scrolled to its top and back.
void streamAnswers(benchmark::State& bm, const QString& name, int deltas, int pauseMs, bool scrolled) {
    const int messages = static_cast<int>(bm.range(0));
    const QString ids[] = {name + QStringLiteral("-a-%1").arg(messages),
                           name + QStringLiteral("-b-%1").arg(messages)};
    ChatBench bench;
    addConversation(*bench.service, ids[0], messages);
    addConversation(*bench.service, ids[1], messages);
    bench.showView();
    int next = 0;
    double totalCpu = 0;
    long long totalDeltas = 0;
    for (auto _ : bm) {
        bm.PauseTiming();
        runTask(bench.state->openConversation(ids[next]));
        next = 1 - next;
        settleAnimations(bench.view.get());
        if (scrolled) {
            scrollThroughTranscript(bench);
        }
        scriptAnswer(*bench.service, deltas, pauseMs);
        bench.state->setInputDraft(QStringLiteral("Explain the conflict rules"));
        bm.ResumeTiming();

        const double cpu0 = threadSeconds();
        runTask(bench.state->send());
        settle();
        const double cpu = threadSeconds() - cpu0;

        bm.SetIterationTime(cpu);
        totalCpu += cpu;
        totalDeltas += deltas;
        if (bench.state->messages().size() != messages + 2) {
            bm.SkipWithError("the answer did not arrive");
            break;
        }
    }
    bm.counters["gui_us_per_delta"] = totalDeltas ? totalCpu / totalDeltas * 1e6 : 0;
    bm.counters["rows_built"] = bench.view->messageList()->builtRowCount();
}

void BM_StreamIntoTranscript(benchmark::State& bm) {
    streamAnswers(bm, QStringLiteral("bench"), kDeltas, 1, false);
}

void BM_StreamPaced(benchmark::State& bm) {
    streamAnswers(bm, QStringLiteral("paced"), kPacedDeltas, kPaceMs, bm.range(1) != 0);
}

} // namespace

BENCHMARK(BM_StreamPaced)
    ->Args({30, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(BM_StreamIntoTranscript)
    ->Arg(30)
    ->Arg(300)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
