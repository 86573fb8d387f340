// Syntax colouring time by input size (50, 100, 200 KB): it must grow linearly. JSON uses
// every pass of its class; the C++ source is coloured with the C-family ("js") rules, since
// the highlighter has no C++ class of its own.
#include "markdown/SyntaxHighlighter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace quelm;

namespace {

// Appends whole copies of unit until the length reaches at least bytes characters, so the result
// may overshoot; a 10-character unit asked for 25 gives 30 characters.
QString repeatTo(const QString& unit, qsizetype bytes) {
    QString s;
    // The extra unit.size() covers the last append's overshoot, so the loop never reallocates.
    s.reserve(bytes + unit.size());
    while (s.size() < bytes) {
        s += unit;
    }
    return s;
}

QString json(qsizetype bytes) {
    return repeatTo(
        QStringLiteral("{\n  \"id\": 12345,\n  \"name\": \"widget \\\"pro\\\"\",\n  \"price\": 19.99e0,\n"
                       "  \"tags\": [\"a\", \"b\", \"c\"],\n  \"active\": true,\n  \"parent\": null\n},\n"),
        bytes);
}

QString cpp(qsizetype bytes) {
    return repeatTo(QStringLiteral("// Returns the sum of the values, skipping negatives.\n"
                                   "static int sum(const std::vector<int>& values) {\n"
                                   "    int total = 0; /* running total */\n"
                                   "    for (const int v : values) {\n"
                                   "        if (v < 0) continue;\n"
                                   "        total += v * 2 + 0x10;\n"
                                   "    }\n"
                                   "    return total; // \"done\"\n"
                                   "}\n\n"),
                    bytes);
}

void BM_HighlightJSON(benchmark::State& state) {
    // range(0) is 50, 100 or 200, so the input is 51200, 102400 or 204800 characters, each rounded
    // up to whole JSON objects.
    const QString code = json(state.range(0) * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SyntaxHighlighter::tokens(code, SyntaxHighlighter::Language::Json));
    }
    // Throughput uses code.size(), a count of UTF-16 characters; a rate that stays flat across the
    // three sizes shows the linear growth.
    state.SetBytesProcessed(state.iterations() * code.size());
}

void BM_HighlightCpp(benchmark::State& state) {
    const QString code = cpp(state.range(0) * 1024);
    for (auto _ : state) {
        // language() is looked up inside the loop, so its lookup is part of each timed iteration.
        benchmark::DoNotOptimize(
            SyntaxHighlighter::tokens(code, SyntaxHighlighter::language(QStringLiteral("js"))));
    }
    state.SetBytesProcessed(state.iterations() * code.size());
}

} // namespace

BENCHMARK(BM_HighlightJSON)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightCpp)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The application object is created before any benchmark runs and lives until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
