#pragma once

// The benchmarks' application: offscreen unless told otherwise, timing what the GUI thread does.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <time.h>

// Times every event the GUI thread handles at the top level of its event loop: the longest one
// is how long the window could not repaint (what a user sees as a stall). Its own CPU time per
// event is kept too: on a busy machine the wall clock of an event grows with the load, its CPU
// time only with the work it does.
class EventTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // Other threads' events (the network's) come through here too; only the GUI thread's
        // keep the window from repainting.
        if (QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        if (m_depth > 0) {
            return deliver(receiver, event);
        }
        // Read before the event is handled: it may delete its receiver (a deferred delete).
        const char* receiverClass = receiver->metaObject()->className();
        const int type = int(event->type());
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu0 = threadCpuNs();
        const bool handled = deliver(receiver, event);
        const qint64 cpuNs = threadCpuNs() - cpu0;
        const qint64 ns = timer.nsecsElapsed();
        longestEventNs = std::max(longestEventNs, ns);
        longestEventCpuNs = std::max(longestEventCpuNs, cpuNs);
        if (m_traceOverNs > 0 && (ns > m_traceOverNs || cpuNs > m_traceOverNs)) {
            qWarning("long event %lld ms (CPU %lld ms) type %d receiver %s", ns / 1000000, cpuNs / 1000000, type,
                     receiverClass);
        }
        if (afterEvent) {
            afterEvent(ns);
        }
        return handled;
    }

    qint64 longestEventNs = 0;
    // The GUI thread's own CPU time of the longest of them.
    qint64 longestEventCpuNs = 0;

    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    // Called with each top-level event's duration, once it has been handled.
    std::function<void(qint64)> afterEvent;
    // Called with each widget once it has been painted (nested in its window's event).
    std::function<void(QObject* widget)> afterPaint;

private:
    // BENCH_TRACE=1 prints the events over 40 ms; a larger number is the threshold in ms.
    static qint64 traceThresholdNs() {
        if (!qEnvironmentVariableIsSet("BENCH_TRACE")) {
            return 0;
        }
        const int ms = qEnvironmentVariableIntValue("BENCH_TRACE");
        return qint64(ms > 1 ? ms : 40) * 1000000;
    }

    const qint64 m_traceOverNs = traceThresholdNs();

    bool deliver(QObject* receiver, QEvent* event) {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        if (afterPaint && event->type() == QEvent::Paint) {
            afterPaint(receiver);
        }
        return handled;
    }

    int m_depth = 0;
};

inline EventTimingApplication& application() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static EventTimingApplication* app = new EventTimingApplication(argc, argv);
    return *app;
}

// Handles events as they come until `done` holds; false after limitMs. The thread sleeps until an
// event comes, woken every 50 ms to look again: processEvents with a time limit would not wait,
// and a GUI thread spinning here is a busy one (for which the memory trim waits).
inline bool waitFor(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer waited;
    waited.start();
    QTimer look;
    look.start(50);
    while (!done()) {
        if (waited.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
