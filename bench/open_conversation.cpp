// Opening a long conversation on the chat screen, as the user does it: from the open request
// through the fetch from the development service (in-process, over loopback), the decoding, the
// rows and the layout to the message list's first paint of the new transcript, with 1,000 or
// 5,000 stored messages (prose, lists, code blocks, tool calls) on a shown ChatView (offscreen).
// BM_OpenConversationLongAnswer does the same with a conversation whose last answer is the
// 100 KB answer of the Markdown benchmark.
//
// An open ends when the list has painted the new transcript with all of its rows' text shown.
// Reported: the wall-clock time of an open, the GUI thread's CPU time over it (gui_cpu_ms; goal
// at 5,000 messages: 50 ms), the longest single event the GUI thread handled meanwhile
// (longest_event_ms; goal: one 16 ms frame, so the window never misses more than a frame) and
// how many rows were built: only those near the end. The first open also switches the screen
// from its empty state to the list (with its fade-in) after the process's first text was laid
// out; later_longest_event_ms leaves it out: switching between two long conversations.
//
// BM_SwitchVersionAtTop switches the first question of a 2,000-message conversation from its
// edited version (one answer) back to the first one, whose tail is the other 1,999 messages,
// then pages up through them to the top with PageUp, and switches back. Reported: the longest
// GUI-thread event from the switch to the top (longest_gui_ms; goal: 16 ms, one frame), the rows
// built at the top, and the resident memory kept once the long version has been left again
// (kept_mib, against before the switch; goal: at most 5 MiB).
//
// Run: build/bench/open_conversation

#include "BenchAnswer.h"
#include "ChatBenchSupport.h"

#include "chat/MessageList.h"
#include "markdown/MarkdownView.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>

using namespace quelm;
using namespace quelm::bench;

namespace {

// Notes the first paint of the message list that shows the new transcript whole: once it has
// arrived, with no answer still being built out of sight (a long one is built over several
// turns and shown once all of it is in).
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(const MessageList* list)
        : m_list(list) {}

    bool armed = false;
    bool painted = false;

    bool eventFilter(QObject*, QEvent* event) override {
        if (armed && event->type() == QEvent::Paint && !settling()) {
            painted = true;
        }
        return false;
    }

private:
    bool settling() const {
        for (int i = 0; i < m_list->rowCount(); ++i) {
            const QWidget* row = m_list->rowWidget(i);
            if (!row) {
                continue;
            }
            // A row shows a Markdown view per text part, and per stretch of text between images.
            for (const MarkdownView* markdown : row->findChildren<const MarkdownView*>()) {
                if (markdown->isSettling()) {
                    return true;
                }
            }
        }
        return false;
    }

    const MessageList* m_list;
};

void openConversation(benchmark::State& bm, const QString& lastAnswer) {
    const int messages = static_cast<int>(bm.range(0));
    const QString prefix = lastAnswer.isEmpty() ? QStringLiteral("open") : QStringLiteral("open-long");
    const QString ids[] = {QStringLiteral("%1-a-%2").arg(prefix).arg(messages),
                           QStringLiteral("%1-b-%2").arg(prefix).arg(messages)};
    ChatBench bench;
    addConversation(*bench.service, ids[0], messages, lastAnswer);
    addConversation(*bench.service, ids[1], messages, lastAnswer);
    bench.showView();
    PaintWatcher watcher(bench.view->messageList());
    bench.view->messageList()->viewport()->installEventFilter(&watcher);
    QObject::connect(bench.state->transcript(), &QAbstractItemModel::modelReset, &watcher,
                     [&watcher] { watcher.armed = true; });
    int next = 0;
    int built = 0;
    qint64 longestNs = 0;
    qint64 laterLongestNs = 0;
    double totalCpu = 0;
    int opens = 0;
    for (auto _ : bm) {
        watcher.armed = false;
        watcher.painted = false;
        qint64 longest = 0;
        application().afterEvent = [&longest](qint64 ns) { longest = std::max(longest, ns); };
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadSeconds();
        runTask(bench.state->openConversation(ids[next]));
        while (!watcher.painted && wall.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const double cpu = threadSeconds() - cpu0;
        bm.SetIterationTime(wall.nsecsElapsed() / 1e9);
        application().afterEvent = nullptr;
        next = 1 - next;
        if (bench.state->messages().size() != messages || !watcher.painted ||
            !bench.view->messageList()->isShowingEnd()) {
            bm.SkipWithError("the conversation did not open at its end");
            break;
        }
        built = bench.view->messageList()->builtRowCount();
        longestNs = std::max(longestNs, longest);
        if (opens > 0) {
            laterLongestNs = std::max(laterLongestNs, longest);
        }
        totalCpu += cpu;
        ++opens;
        // What follows the first paint (the overscan's rows) belongs to this open, not the next.
        bm.PauseTiming();
        settleAnimations(bench.view.get());
        bm.ResumeTiming();
    }
    bm.counters["rows_built"] = built;
    bm.counters["messages"] = messages;
    bm.counters["gui_cpu_ms"] = opens ? totalCpu / opens * 1e3 : 0;
    bm.counters["longest_event_ms"] = longestNs / 1e6;
    bm.counters["later_longest_event_ms"] = laterLongestNs / 1e6;
}

void BM_OpenConversation(benchmark::State& bm) {
    openConversation(bm, QString());
}

void BM_OpenConversationLongAnswer(benchmark::State& bm) {
    openConversation(bm, bench::longAnswer());
}

// A script of one short answer, for the edit that makes the second version.
void scriptShortAnswer(dev::DevService& service) {
    dev::ScriptedResponse answer;
    answer.contentType = "text/event-stream";
    const auto line = [](const QJsonObject& frame) {
        return "data: " + QJsonDocument(frame).toJson(QJsonDocument::Compact).toStdString() + "\n\n";
    };
    answer.chunks.push_back(line(QJsonObject{{"type", "text-delta"}, {"delta", "Set it up again."}}));
    answer.chunks.push_back(line(QJsonObject{{"type", "finish"}}));
    answer.times = 1;
    service.script("POST", "/v1/chat", answer);
}

void BM_SwitchVersionAtTop(benchmark::State& bm) {
    const int messages = static_cast<int>(bm.range(0));
    const QString id = QStringLiteral("versions-%1").arg(messages);
    ChatBench bench;
    addConversation(*bench.service, id, messages);
    bench.showView();
    runTask(bench.state->openConversation(id));
    settleAnimations(bench.view.get());
    const QUuid question = bench.state->messages().value(0).id;
    scriptShortAnswer(*bench.service);
    runTask(bench.state->answerStream()->editMessage(question, QStringLiteral("Question 0, asked again")));
    settleAnimations(bench.view.get());
    if (bench.state->messages().size() != 2 || bench.state->messages().first().branchCount() != 2) {
        bm.SkipWithError("the question has no second version");
        return;
    }
    MessageList* list = bench.view->messageList();
    QScrollBar* bar = list->verticalScrollBar();
    // What was let go of is deleted as the running program would, between events.
    const auto settleAndDelete = [] {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    };
    qint64 longestNs = 0;
    double kept = 0;
    int built = 0;
    for (auto _ : bm) {
        settleAndDelete();
        const double before = residentMiB();
        qint64 longest = 0;
        application().afterEvent = [&longest](qint64 ns) { longest = std::max(longest, ns); };
        QElapsedTimer wall;
        wall.start();
        // As a click on the switcher does it: in an event of its own.
        QTimer::singleShot(0, bench.state.get(), [&] { bench.state->selectBranch(question, 0); });
        while (bench.state->messages().size() != messages && wall.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        settleAnimations(bench.view.get());
        // Up to the top a screen at a time, each PageUp an event of its own.
        for (int pages = 0; bar->value() > 0 && pages < 100000; ++pages) {
            QCoreApplication::postEvent(list,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier));
            settleAndDelete();
        }
        settleAndDelete();
        bm.SetIterationTime(wall.nsecsElapsed() / 1e9);
        application().afterEvent = nullptr;
        if (bench.state->messages().size() != messages || bar->value() != 0 || !list->rowWidget(0)) {
            bm.SkipWithError("the first version was not shown up to its top");
            return;
        }
        built = list->builtRowCount();
        longestNs = std::max(longestNs, longest);
        // Leaving it: back to the edited version.
        bench.state->selectBranch(question, 1);
        settleAnimations(bench.view.get());
        settleAndDelete();
        kept = std::max(kept, residentMiB() - before);
    }
    bm.counters["longest_gui_ms"] = longestNs / 1e6;
    bm.counters["kept_mib"] = kept;
    bm.counters["rows_built"] = built;
    bm.counters["messages"] = messages;
}

} // namespace

BENCHMARK(BM_SwitchVersionAtTop)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenConversation)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_OpenConversationLongAnswer)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK_MAIN();
