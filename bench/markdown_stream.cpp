// Cost of rendering an answer while it streams in, against one render of the final text and
// against cmark-gfm's parse alone (the floor). A 100 KB answer of prose, lists, a table and
// code blocks arrives in 20-byte deltas; every delta is applied and laid out (no coalescing).
// The final render also reports its time as a multiple of the parse (x_parse; goal: 20 at
// most). A long final text is built and laid out a share per turn of the event loop, so the
// render is timed over those turns until all of it is laid out.
#include "BenchAnswer.h"

#include "chat/AssistantPartsView.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownView.h"
#include "media/MediaLoader.h"
#include "ui/Style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quelm;

namespace {

constexpr qsizetype kDelta = 20;
constexpr int kWidth = Style::kChatColumnWidth;

QString answer() {
    return bench::longAnswer();
}

void layOut(QWidget& view) {
    // Runs the layout passes a shown window would run before painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.resize(kWidth, view.heightForWidth(kWidth));
}

// Runs the turns of the event loop until no Markdown view of the answer is still being built.
void finishBuilding(QWidget& view) {
    const auto building = [&view] {
        const auto views = view.findChildren<MarkdownView*>();
        return std::any_of(views.begin(), views.end(), [](const MarkdownView* m) { return m->isSettling(); });
    };
    while (building()) {
        QCoreApplication::processEvents();
    }
}

void BM_StreamInDeltas(benchmark::State& state) {
    const QString text = answer();
    MediaLoader media;
    qsizetype deltas = 0;
    for (auto _ : state) {
        AssistantPartsView view(media);
        view.resize(kWidth, 600);
        QList<MessagePart> parts{MessagePart::makeText(QString())};
        for (qsizetype end = kDelta; end < text.size() + kDelta; end += kDelta) {
            parts[0].text = text.left(end);
            view.setParts(parts, true);
            layOut(view);
            ++deltas;
        }
        view.setParts(parts, false);
        layOut(view);
    }
    state.counters["deltas"] = benchmark::Counter(double(deltas), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(text.toUtf8().size());
}

// The median of a few parses of the same text, for the ratio.
double parseSeconds(const QByteArray& utf8) {
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(MarkdownParser::parseNow(utf8));
        runs.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_RenderFinalText(benchmark::State& state) {
    const QString text = answer();
    MediaLoader media;
    double total = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        AssistantPartsView view(media);
        view.resize(kWidth, 600);
        view.setParts({MessagePart::makeText(text)});
        layOut(view);
        finishBuilding(view);
        layOut(view);
        total += timer.nsecsElapsed() / 1e9;
        ++runs;
    }
    state.counters["x_parse"] = runs ? total / runs / parseSeconds(text.toUtf8()) : 0;
}

void BM_CmarkParseFinalText(benchmark::State& state) {
    const QByteArray utf8 = answer().toUtf8();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownParser::parseNow(utf8));
    }
}

} // namespace

BENCHMARK(BM_StreamInDeltas)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RenderFinalText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmarkParseFinalText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
