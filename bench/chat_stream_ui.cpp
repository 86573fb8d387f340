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
// BM_PacedMarkdownAnswer streams a realistic answer the same way: 10 KB of Markdown (headings, a
// link, a nested list, a table and code blocks) in 20-character deltas, one per 15 ms frame, with
// 30, 1,000 or 5,000 messages open; goal: at most 1 ms of GUI time per delta (gui_ms_per_delta),
// the same with 5,000 messages as with 30.
//
// The streamed rows also report send_gui_ms: the GUI thread's CPU time from the send until it
// first waits, which in the app is the key press that sends (the request's body is made then).
//
// BM_LongAnswerFullSpeed streams a 5 MB answer of the same kind (512-character deltas) as fast as
// the service sends it and reports the longest single event the GUI thread handled while it
// streamed and from its end until everything settled (goal: 100 ms at most, so the window never
// stops repainting for longer), the GUI thread's CPU time and the resident memory afterwards.
// The answer is then shown again as the user comes back to the chat from another section (a new
// chat screen on the same state) and restored as at a start (a new state that reads the
// conversation from the cache, under a new chat screen): the longest single event of each, from
// the screen's making until the answer is laid out whole (longest_event_shown_again_ms,
// longest_event_restored_ms; goal: one 16 ms frame). The answer is more than the Markdown parser
// takes at once, so both show it as plain text. rss_mib is the resident memory once it is shown,
// rss_trimmed_mib the same once the memory the restore let go has been handed back.
// longest_gui_cpu_ms is the GUI thread's own CPU time in the longest event while the answer
// streamed; with the second argument 1 all of it runs beside as many busy processes as cores
// (goal there: 50 ms at most: a GUI thread that falls behind must not do more per event).
//
// Run: build/bench/chat_stream_ui

#include "BenchAnswer.h"
#include "BusyLoad.h"
#include "ChatBenchSupport.h"

#include "appstate/MemoryTrimmer.h"
#include "chat/MessageList.h"
#include "markdown/MarkdownView.h"

#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <optional>

using namespace quelm;
using namespace quelm::bench;

namespace {

constexpr int kDeltas = 2000;
constexpr int kPacedDeltas = 400;
constexpr int kPaceMs = 15;
constexpr int kMarkdownDelta = 20;
constexpr int kLongAnswerDelta = 512;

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

// The text in deltas of `deltaChars` characters, `pauseMs` apart (0: as fast as the service can).
// Returns the number of deltas.
int scriptText(dev::DevService& service, const QString& text, int deltaChars, int pauseMs) {
    dev::ScriptedResponse answer;
    answer.contentType = "text/event-stream";
    answer.headers.push_back({"x-conversation-id", "bench-conversation"});
    int deltas = 0;
    for (qsizetype at = 0; at < text.size(); at += deltaChars, ++deltas) {
        answer.chunks.push_back(
            frameLine(QJsonObject{{"type", "text-delta"}, {"delta", text.mid(at, deltaChars)}}));
    }
    answer.chunks.push_back(frameLine(QJsonObject{{"type", "finish"}}));
    answer.chunkPauseMs = pauseMs;
    answer.times = 1;
    service.script("POST", "/v1/chat", answer);
    return deltas;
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

// Streams the answer `script` puts on the service (returning its number of deltas) into each of
// the benchmark's iterations, alternating between two conversations of bm.range(0) messages so
// that every answer starts on a freshly opened transcript. scrolled: the transcript is first
// scrolled to its top and back. Returns the GUI thread's CPU time per delta, in seconds.
double streamAnswers(benchmark::State& bm, const QString& name, const std::function<int()>& script,
                     bool scrolled) {
    const int messages = static_cast<int>(bm.range(0));
    const QString ids[] = {name + QStringLiteral("-a-%1").arg(messages),
                           name + QStringLiteral("-b-%1").arg(messages)};
    ChatBench bench;
    addConversation(*bench.service, ids[0], messages);
    addConversation(*bench.service, ids[1], messages);
    bench.showView();
    int next = 0;
    double totalCpu = 0;
    double longestSend = 0;
    long long totalDeltas = 0;
    for (auto _ : bm) {
        bm.PauseTiming();
        runTask(bench.state->openConversation(ids[next]));
        next = 1 - next;
        settleAnimations(bench.view.get());
        if (scrolled) {
            scrollThroughTranscript(bench);
        }
        const int deltas = script();
        bench.state->setInputDraft(QStringLiteral("Explain the conflict rules"));
        bm.ResumeTiming();

        const double cpu0 = threadSeconds();
        // Until the send first waits: in the app, the event of the key that sends.
        auto sending = bench.state->send();
        longestSend = std::max(longestSend, threadSeconds() - cpu0);
        runTask(std::move(sending));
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
    bm.counters["rows_built"] = bench.view->messageList()->builtRowCount();
    bm.counters["send_gui_ms"] = longestSend * 1e3;
    return totalDeltas ? totalCpu / totalDeltas : 0;
}

void BM_StreamIntoTranscript(benchmark::State& bm) {
    const double perDelta = streamAnswers(
        bm, QStringLiteral("bench"),
        [&] {
            scriptAnswer(sharedService(), kDeltas, 1);
            return kDeltas;
        },
        false);
    bm.counters["gui_us_per_delta"] = perDelta * 1e6;
}

void BM_StreamPaced(benchmark::State& bm) {
    const double perDelta = streamAnswers(
        bm, QStringLiteral("paced"),
        [&] {
            scriptAnswer(sharedService(), kPacedDeltas, kPaceMs);
            return kPacedDeltas;
        },
        bm.range(1) != 0);
    bm.counters["gui_us_per_delta"] = perDelta * 1e6;
}

void BM_PacedMarkdownAnswer(benchmark::State& bm) {
    static const QString text = bench::markdownAnswer(10 * 1024);
    const double perDelta = streamAnswers(
        bm, QStringLiteral("markdown"),
        [&] { return scriptText(sharedService(), text, kMarkdownDelta, kPaceMs); }, false);
    bm.counters["gui_ms_per_delta"] = perDelta * 1e3;
}

// Runs the turns of the event loop until `done` holds and no Markdown view on the screen is still
// being built.
void settleScreen(QWidget& screen, const std::function<bool()>& done) {
    const auto building = [&screen] {
        const auto views = screen.findChildren<MarkdownView*>();
        return std::any_of(views.begin(), views.end(), [](const MarkdownView* m) { return m->isSettling(); });
    };
    waitFor([&] { return done() && !building(); }, 120000);
    settle();
}

// Makes and shows a chat screen on the bench's state, as the shell does inside one event (a
// section chosen); the time that took, in ns.
qint64 makeScreen(ChatBench& bench) {
    QElapsedTimer timer;
    timer.start();
    bench.view = std::make_unique<ChatView>(*bench.state, *bench.state->session(),
                                            bench.state->quelmSettings(), bench.chat);
    bench.view->resize(900, 800);
    bench.view->show();
    return timer.nsecsElapsed();
}

void BM_LongAnswerFullSpeed(benchmark::State& bm) {
    // The second argument: beside as many busy processes as cores, from the answer's send on.
    std::optional<BusyLoad> load;
    const QString text = bench::markdownAnswer(bm.range(0) * 1024 * 1024);
    const QString id = QStringLiteral("long-answer");
    ChatBench bench;
    addConversation(*bench.service, id, 30);
    bench.showView();
    runTask(bench.state->openConversation(id));
    settleAnimations(bench.view.get());

    bool ended = false;
    qint64 longestStreaming = 0;
    qint64 longestEnd = 0;
    QObject::connect(bench.state.get(), &AppState::isStreamingChanged, bench.state.get(),
                     [&] { ended = ended || !bench.state->isStreaming(); });
    double cpu = 0;
    if (bm.range(1) != 0) {
        load.emplace();
    }
    application().longestEventCpuNs = 0;
    for (auto _ : bm) {
        scriptText(*bench.service, text, kLongAnswerDelta, 0);
        bench.state->setInputDraft(QStringLiteral("Write the whole deployment guide"));
        ended = false;
        application().afterEvent = [&](qint64 ns) {
            qint64& longest = ended ? longestEnd : longestStreaming;
            longest = std::max(longest, ns);
        };
        const double cpu0 = threadSeconds();
        runTask(bench.state->send());
        settle();
        cpu = threadSeconds() - cpu0;
        application().afterEvent = nullptr;
        bm.SetIterationTime(cpu);
        const auto& messages = bench.state->messages();
        if (messages.size() != 32 || messages.last().text().size() != text.size()) {
            bm.SkipWithError("the answer did not arrive whole");
            break;
        }
    }
    const qint64 longestCpuStreaming = application().longestEventCpuNs;
    const auto answerShown = [&] {
        const auto& messages = bench.state->messages();
        return messages.size() == 32 && messages.last().text().size() == text.size();
    };
    qint64 longest = 0;
    const auto timeEvents = [&longest](qint64 ns) { longest = std::max(longest, ns); };

    // Shown again: the chat screen made anew on the same state.
    bench.view.reset();
    settle();
    application().afterEvent = timeEvents;
    longest = makeScreen(bench);
    settleScreen(*bench.view, answerShown);
    application().afterEvent = nullptr;
    const qint64 longestShownAgain = longest;
    if (!answerShown()) {
        bm.SkipWithError("the answer was not shown again");
    }

    // Restored at a start: a new state under a new screen reads the conversation from the cache
    // the last one wrote (its queue ends once the last save has landed).
    bench.view.reset();
    bench.state.reset();
    settle();
    bench.state = std::make_unique<AppState>(bench.tokens, std::make_shared<CacheQueue>());
    application().afterEvent = timeEvents;
    longest = makeScreen(bench);
    runTask(bench.state->session()->bootstrap(CancelToken()));
    settleScreen(*bench.view, answerShown);
    application().afterEvent = nullptr;
    const qint64 longestRestored = longest;
    if (!answerShown()) {
        bm.SkipWithError("the answer was not restored");
    }

    // The restore asked for the memory let go to be handed back, which waits until the GUI
    // thread has time to spare.
    const double residentShown = residentMiB();
    const auto* trimmer = bench.state->findChild<MemoryTrimmer*>();
    waitFor([trimmer] { return !trimmer || !trimmer->isPending(); });

    bm.counters["longest_gui_cpu_ms"] = longestCpuStreaming / 1e6;
    bm.counters["longest_event_streaming_ms"] = longestStreaming / 1e6;
    bm.counters["longest_event_at_end_ms"] = longestEnd / 1e6;
    bm.counters["longest_event_shown_again_ms"] = longestShownAgain / 1e6;
    bm.counters["longest_event_restored_ms"] = longestRestored / 1e6;
    bm.counters["gui_cpu_s"] = cpu;
    bm.counters["rss_mib"] = residentShown;
    bm.counters["rss_trimmed_mib"] = residentMiB();
    bm.counters["answer_mib"] = text.toUtf8().size() / 1048576.0;
}

} // namespace

BENCHMARK(BM_StreamPaced)
    ->Args({30, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(BM_PacedMarkdownAnswer)
    ->Arg(30)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(BM_LongAnswerFullSpeed)
    ->Args({5, 0})
    ->Args({5, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_StreamIntoTranscript)
    ->Arg(30)
    ->Arg(300)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
