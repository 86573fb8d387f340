#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace quelm {

// Hands memory the program has freed back to the system. The allocator keeps freed pages for
// reuse, so after a large list is dropped (a 20,000-user list, a 5,000-message transcript) the
// resident size would otherwise stay where it peaked. Requests are gathered: the trim runs once,
// after the requests have stopped for a moment, so a burst of releases (leaving a screen, then
// opening a conversation) costs one walk over the heap. The walk runs on a worker thread: over a
// heap that held a long answer it takes a tenth of a second or more, and holds the allocator's
// lock meanwhile, so a GUI thread that allocates then waits for all of it. It therefore waits
// too while the GUI thread is busy (the views building what was opened: a long answer is laid
// out for seconds), and runs once that thread has time to spare, or after kMaxPostponeMs. The
// program sets the allocator's large-block policy (AllocatorPolicy), without which worker
// threads' heaps keep large freed blocks that no trim shrinks.
class MemoryTrimmer : public QObject {
    Q_OBJECT
public:
    // Postponed while busy for at most this long.
    static constexpr int kMaxPostponeMs = 30000;

    // threadCpuNs: the CPU time of the thread the trimmer lives on, in ns (by default read from
    // the system: a test may tell how busy that thread is).
    explicit MemoryTrimmer(QObject* parent = nullptr, std::function<qint64()> threadCpuNs = {});

    // Something large was released; trims a moment after the last such call.
    void request();
    // A trim is asked for and has not ended yet.
    bool isPending() const { return m_timer.isActive() || m_running; }

signals:
    // The freed memory was handed back (or there was no way to on this system).
    void trimmed();

private:
    void wait();
    void trim();
    void trimEnded();

    std::function<qint64()> m_threadCpuNs;
    QTimer m_timer;
    // Since when the trim has been due, and the thread's CPU time when the last wait began.
    QElapsedTimer m_due;
    QElapsedTimer m_waitBegan;
    qint64 m_cpuAtWait = 0;
    bool m_running = false;
};

} // namespace quelm
