// Cost of rendering an answer while it streams in, against one render of the final text and
// against cmark-gfm's parse alone (the floor). A 100 KB answer of prose, lists, a table and
// code blocks arrives in 20-byte deltas; every delta is applied and laid out (no coalescing).
#include "chat/AssistantPartsView.h"
#include "markdown/MarkdownParser.h"
#include "media/MediaLoader.h"
#include "ui/Style.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

using namespace quelm;

namespace {

constexpr qsizetype kDelta = 20;
constexpr int kWidth = Style::chatColumnWidth;

QString answer() {
    static const QString text = [] {
        QString s;
        int section = 0;
        while (s.size() < 100 * 1024) {
            ++section;
            s += QStringLiteral("## Step %1: configure the service\n\n").arg(section);
            s += QStringLiteral(
                "The deploy script reads **two** settings from `config.json` and checks them against "
                "the [schema](https://example.com/schema) before anything ships. If a value is missing "
                "it falls back to the default, and *warns* once per run.\n\n");
            s += QStringLiteral("- Check the region\n- Check the replicas\n  - at least `2` in production\n"
                                "- Tag the release\n\n");
            if (section % 4 == 1) {
                s += QStringLiteral("| Setting | Type | Default |\n|:--|:--:|--:|\n");
                for (int r = 0; r < 8; ++r) {
                    s += QStringLiteral("| `key_%1` | string | value %1 |\n").arg(r);
                }
                s += QLatin1Char('\n');
            }
            s += QStringLiteral("```js\n");
            for (int l = 0; l < 12; ++l) {
                s += QStringLiteral("const value%1 = await load(\"key_%1\", { retries: %1 }); // step %2\n")
                         .arg(l)
                         .arg(section);
            }
            s += QStringLiteral("```\n\n> Rollbacks take about five minutes; keep the previous image.\n\n");
        }
        return s;
    }();
    return text;
}

void layOut(QWidget& view) {
    // Runs the layout passes a shown window would run before painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.resize(kWidth, view.heightForWidth(kWidth));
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
            view.flush();
            layOut(view);
            ++deltas;
        }
        view.setParts(parts, false);
        layOut(view);
    }
    state.counters["deltas"] = benchmark::Counter(double(deltas), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(text.toUtf8().size());
}

void BM_RenderFinalText(benchmark::State& state) {
    const QString text = answer();
    MediaLoader media;
    for (auto _ : state) {
        AssistantPartsView view(media);
        view.resize(kWidth, 600);
        view.setParts({MessagePart::makeText(text)});
        layOut(view);
    }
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
