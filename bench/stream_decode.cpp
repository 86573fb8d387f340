// Decoding speed of a streamed answer: the real line splitter and frame decoder against a
// baseline that only cuts the same bytes into lines. The body is a fixed, reproducible
// recording of an answer: mostly small text deltas, with tool calls, progress notes, a
// suggestion and "finish", in the "data: <frame>" + blank line form the service sends,
// delivered in 16 KiB pieces that cut through lines and characters.
//
// Run: build/bench/stream_decode   (add --benchmark_filter=50000 for the largest body only)

#include "conversation/ChatFrameDecoder.h"
#include "conversation/LineSplitter.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace quelm;

namespace {

// Each piece is 16 KiB of the body, cut without regard to line ends or UTF-8 characters. A
// 40,000-byte body gives pieces of 16,384, 16,384 and 7,232 bytes.
constexpr qsizetype kPieceBytes = 16 * 1024;

// Compact JSON escapes any newline inside a string, so each frame stays one "data:" line, followed
// by the blank line that ends it.
QByteArray frameLine(const QJsonObject& frame) {
    return "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact) + "\n\n";
}

// An answer of exactly `frames` frames.
QByteArray recordedBody(int frames) {
    // The multi-byte words let piece cuts land inside characters. The "\n\n" entries reach the
    // body only as escaped text, so they never split a frame line.
    static const QStringList words{"the",   "stream", "decoder",  "reads", "each",   "line",     "naïve",
                                   "café",  "€ 12",   "日本語",   "🙂",  "`code`", "**bold**", "|",
                                   "table", "\n\n",   "```cpp\n", "int",   "main()", "{}",       "result"};
    // A fixed seed gives the same body on every run, so timings of different builds compare like
    // with like.
    std::mt19937 random(20240601);
    QByteArray body;
    // This reserves a guess of 64 bytes per frame; the body may still grow past it.
    body.reserve(frames * 64);
    int written = 0;
    auto add = [&](const QJsonObject& frame) {
        body += frameLine(frame);
        ++written;
    };
    int call = 0;
    // The loop stops two frames short so the suggestion and "finish" make the total exactly
    // `frames`. With `frames` below 2, the body still holds those two frames.
    while (written < frames - 2) {
        // Positions 499, 999 and so on start a three-frame tool call, for example frames 499 to
        // 501. The `+ 6` check keeps the call and the two closing frames within `frames`.
        if (written % 500 == 499 && written + 6 < frames) {
            const QString id = QStringLiteral("call_%1").arg(++call);
            add({{"type", "tool-input-start"}, {"toolCallId", id}, {"toolName", "web_search"}});
            add({{"type", "tool-input-available"},
                 {"toolCallId", id},
                 {"input",
                  QJsonObject{{"query", "stream decoding"}, {"limit", 5}, {"site", "example.com/docs"}}}});
            // Every third call (3, 6, 9, …) ends in an error frame instead of an output.
            if (call % 3 == 0) {
                add({{"type", "tool-output-error"}, {"toolCallId", id}, {"errorText", "rate limited"}});
            } else {
                QJsonObject output;
                for (int i = 0; i < 4; ++i) {
                    output.insert(QStringLiteral("result_%1").arg(i),
                                  QJsonObject{{"title", "A page about decoding"},
                                              {"url", "https://example.com/p/" + QString::number(i)}});
                }
                add({{"type", "tool-output-available"}, {"toolCallId", id}, {"output", output}});
            }
            continue;
        }
        // A progress note comes at positions 199, 399, 599 and so on. At 999 the tool-call branch
        // above is taken first, because 999 % 500 is 499.
        if (written % 200 == 199) {
            add({{"type", "data-agent_progress"}, {"data", QJsonObject{{"summary", "Writing the answer"}}}});
            continue;
        }
        QString delta;
        // Each text delta holds one to three random words.
        const int count = 1 + int(random() % 3);
        for (int i = 0; i < count; ++i) {
            delta += words.at(int(random() % words.size())) + QLatin1Char(' ');
        }
        add({{"type", "text-delta"}, {"id", "text_1"}, {"delta", delta}});
    }
    add({{"type", "data-prompt_suggestion"}, {"data", QJsonObject{{"suggestion", "Show me more"}}}});
    add({{"type", "finish"}});
    return body;
}

// The views point into `body` without copying it, so the body must outlive them; bodyFor's static
// map ensures that.
std::vector<QByteArrayView> pieces(const QByteArray& body) {
    std::vector<QByteArrayView> out;
    for (qsizetype at = 0; at < body.size(); at += kPieceBytes) {
        out.emplace_back(body.constData() + at, std::min(kPieceBytes, body.size() - at));
    }
    return out;
}

// Each body size is built once and shared by all three benchmarks. The map's nodes never move, so
// the returned reference and the piece views stay valid.
const QByteArray& bodyFor(int frames) {
    static std::map<int, QByteArray> bodies;
    auto it = bodies.find(frames);
    if (it == bodies.end()) {
        it = bodies.emplace(frames, recordedBody(frames)).first;
    }
    return it->second;
}

// Items are frames, so "frames/s" is a rate and "s/frame" is the inverse of that rate.
// SetComplexityN feeds the O(N) fit declared at registration.
void report(benchmark::State& state, int frames, const QByteArray& body) {
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetComplexityN(frames);
    state.counters["frames/s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/frame"] = benchmark::Counter(
        double(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Baseline: cut the body into lines and look at each one, nothing more.
void BM_SplitLinesOnly(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QByteArray& body = bodyFor(frames);
    const auto parts = pieces(body);
    // A fresh splitter each iteration keeps leftover bytes from one pass out of the next.
    for (auto _ : state) {
        LineSplitter splitter;
        qsizetype lines = 0;
        auto onLine = [&lines](QByteArrayView line) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
            return true;
        };
        for (QByteArrayView part : parts) {
            splitter.feed(part, onLine);
        }
        splitter.finish(onLine);
        benchmark::DoNotOptimize(lines);
    }
    report(state, frames, body);
}

// Second baseline: cut into lines and turn each into text, as a reader of text lines does.
void BM_SplitLinesToText(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QByteArray& body = bodyFor(frames);
    const auto parts = pieces(body);
    for (auto _ : state) {
        LineSplitter splitter;
        auto onLine = [](QByteArrayView line) {
            QString text = QString::fromUtf8(line);
            benchmark::DoNotOptimize(text);
            return true;
        };
        for (QByteArrayView part : parts) {
            splitter.feed(part, onLine);
        }
        splitter.finish(onLine);
    }
    report(state, frames, body);
}

// The client's path: lines, then frames, then events.
void BM_SplitAndDecode(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QByteArray& body = bodyFor(frames);
    const auto parts = pieces(body);
    // The decoder is built once, outside the timed loop, so its construction is not measured.
    const ChatFrameDecoder decoder;
    qsizetype lastEvents = 0;
    for (auto _ : state) {
        LineSplitter splitter;
        qsizetype events = 0;
        auto onLine = [&](QByteArrayView line) {
            // Only lines that yield an event are counted. The blank line after each frame must
            // yield none for the count to equal `frames`.
            if (auto event = decoder.decode(line)) {
                benchmark::DoNotOptimize(*event);
                ++events;
            }
            return true;
        };
        for (QByteArrayView part : parts) {
            splitter.feed(part, onLine);
        }
        splitter.finish(onLine);
        lastEvents = events;
    }
    // Only the last iteration's count is checked, which is enough because every iteration decodes
    // the same body.
    if (lastEvents != frames) {
        state.SkipWithError("the recorded body did not decode into one event per frame");
    }
    report(state, frames, body);
}

BENCHMARK(BM_SplitLinesOnly)
    ->Arg(10'000)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinesToText)
    ->Arg(10'000)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAndDecode)
    ->Arg(10'000)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// The console report, plus the decoder's cost relative to the baseline for each body size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each iteration run's adjusted real time is kept by body size and family. For
    // "BM_SplitAndDecode/50000", the family is the text before the first slash and the size is
    // "50000". When there is no second slash, the size runs to the end of the name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as mean or median, and failed runs, are left out of the ratios.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string family = name.substr(0, slash);
            const std::string size = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
            m_seconds[size][family] = run.GetAdjustedRealTime();
        }
    }

    // After the usual console output, this prints one ratio per size for which the decoder ran.
    // For example, 30 ms for decoding against 10 ms for the baseline prints 3.0x.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [size, times] : m_seconds) {
            const auto full = times.find("BM_SplitAndDecode");
            if (full == times.end()) {
                continue;
            }
            for (const char* baseline : {"BM_SplitLinesOnly", "BM_SplitLinesToText"}) {
                const auto base = times.find(baseline);
                // A zero baseline time is skipped so the division is never by zero.
                if (base != times.end() && base->second > 0) {
                    std::printf("BM_SplitAndDecode / %s at %s frames: %.1fx\n", baseline, size.c_str(),
                                full->second / base->second);
                }
            }
        }
    }

private:
    // This maps body size to benchmark family to seconds, filled by ReportRuns and read by
    // Finalize.
    std::map<std::string, std::map<std::string, double>> m_seconds;
};

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the benchmark flags from argv, so any argument that is left over is
    // refused below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    // The custom reporter takes the place of the default console reporter, so the ratios follow
    // the normal table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
