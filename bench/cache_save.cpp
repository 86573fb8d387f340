// GUI-thread time spent on the conversation cache with a 1,000-message transcript whose
// answers are 1, 5 or 20 KB long. The two baselines are the whole job done in place (encode
// and write at an answer's end or an opened conversation; read and decode at start-up);
// the other rows time only what the GUI thread still does now that a worker does the rest.
//
// Run: build/bench/cache_save

#include "appstate/Transcript.h"
#include "conversation/CacheQueue.h"
#include "conversation/ConversationCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

using namespace quelm;

namespace {

constexpr int kMessageCount = 1000;

// Alternating questions and answers of answerKB kilobytes each, in mixed scripts.
QList<ChatMessage> transcriptOf(int answerKB) {
    static const QString words =
        QStringLiteral("the cache keeps the last conversation naïve café 日本語 `code` ");
    QString answer;
    while (answer.toUtf8().size() < answerKB * 1024) {
        answer += words;
    }
    QList<ChatMessage> messages;
    for (int i = 0; i < kMessageCount; ++i) {
        if (i % 2 == 0) {
            messages.append(ChatMessage::make(
                ChatMessage::Role::User, {MessagePart::makeText(QStringLiteral("Question %1?").arg(i))}));
        } else {
            messages.append(ChatMessage::make(ChatMessage::Role::Assistant, {MessagePart::makeText(answer)}));
        }
    }
    return messages;
}

std::unique_ptr<Transcript> transcriptHolding(int answerKB, const std::shared_ptr<CacheQueue>& queue) {
    auto transcript = std::make_unique<Transcript>(
        nullptr, [] { return std::optional<QString>(QStringLiteral("usr_1")); }, queue);
    for (ChatMessage& message : transcriptOf(answerKB)) {
        transcript->appendMessage(std::move(message));
    }
    transcript->adoptConversationID(QStringLiteral("conv_1"), 0);
    return transcript;
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Baseline: encode and write on the calling thread.
void BM_SaveInPlace(benchmark::State& state) {
    const QList<ChatMessage> messages = transcriptOf(int(state.range(0)));
    for (auto _ : state) {
        ConversationCache::save(QStringLiteral("conv_1"), messages, QStringLiteral("usr_1"));
    }
}

// Baseline: read and decode on the calling thread.
void BM_LoadInPlace(benchmark::State& state) {
    ConversationCache::save(QStringLiteral("conv_1"), transcriptOf(int(state.range(0))),
                            QStringLiteral("usr_1"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConversationCache::load());
    }
}

// An answer ends: the transcript is saved, and the user's next message arrives while the
// worker still reads the snapshot, so the GUI thread pays for its own copy then.
void BM_GuiThreadAtAnswerEnd(benchmark::State& state) {
    const auto queue = std::make_shared<CacheQueue>();
    const auto transcript = transcriptHolding(int(state.range(0)), queue);
    const ChatMessage next = ChatMessage::make(ChatMessage::Role::User, {MessagePart::makeText("Next?")});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        transcript->saveCache();
        transcript->appendMessage(next);
        state.SetIterationTime(seconds(timer));
        queue->whenIdle().waitForFinished();
        transcript->removeMessage(int(transcript->messages().size() - 1));
    }
}

// A conversation was opened: its messages replace the transcript, then it is saved.
void BM_GuiThreadAtOpen(benchmark::State& state) {
    const auto queue = std::make_shared<CacheQueue>();
    const auto transcript = transcriptHolding(int(state.range(0)), queue);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        transcript->saveCache();
        state.SetIterationTime(seconds(timer));
        queue->whenIdle().waitForFinished();
    }
}

// Start-up: the load is asked for, and later the decoded transcript is put in place.
void BM_GuiThreadAtStartup(benchmark::State& state) {
    const auto queue = std::make_shared<CacheQueue>();
    ConversationCache::save(QStringLiteral("conv_1"), transcriptOf(int(state.range(0))),
                            QStringLiteral("usr_1"));
    for (auto _ : state) {
        Transcript transcript(
            nullptr, [] { return std::optional<QString>(); }, queue);
        QElapsedTimer timer;
        timer.start();
        transcript.restoreCache();
        double spent = seconds(timer);
        queue->whenIdle().waitForFinished();
        timer.restart();
        QCoreApplication::processEvents(); // delivers the loaded transcript
        spent += seconds(timer);
        if (transcript.messages().size() != kMessageCount) {
            state.SkipWithError("the cached transcript did not arrive");
            break;
        }
        state.SetIterationTime(spent);
    }
}

void answerSizes(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(5)->Arg(20)->ArgName("answerKB")->Unit(benchmark::kMillisecond);
}

// The GUI-thread rows clock well under a millisecond per iteration but wait for the worker's
// whole save (up to a few hundred milliseconds) off the clock; left to reach the library's
// minimum measured time they would run for minutes. A fixed count keeps the run short.
void guiThreadRows(benchmark::internal::Benchmark* b) {
    answerSizes(b);
    b->UseManualTime()->Iterations(40);
}

BENCHMARK(BM_SaveInPlace)->Apply(answerSizes)->UseRealTime();
BENCHMARK(BM_LoadInPlace)->Apply(answerSizes)->UseRealTime();
BENCHMARK(BM_GuiThreadAtAnswerEnd)->Apply(guiThreadRows);
BENCHMARK(BM_GuiThreadAtOpen)->Apply(guiThreadRows);
BENCHMARK(BM_GuiThreadAtStartup)->Apply(guiThreadRows);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Writes to a data folder of the benchmark's own, never the user's cache.
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
