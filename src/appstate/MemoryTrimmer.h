#pragma once

#include <QObject>
#include <QTimer>

namespace quelm {

// Hands memory the program has freed back to the system. The allocator keeps freed pages for
// reuse, so after a large list is dropped (a 20,000-user list, a 5,000-message transcript) the
// resident size would otherwise stay where it peaked. Requests are gathered: the trim runs once,
// after the requests have stopped for a moment, so a burst of releases (leaving a screen, then
// opening a conversation) costs one walk over the heap. The walk runs on a worker thread: over a
// heap that held a long answer it takes a tenth of a second or more. The program sets
// the allocator's large-block policy (AllocatorPolicy), without which worker threads' heaps keep
// large freed blocks that no trim shrinks.
class MemoryTrimmer : public QObject {
    Q_OBJECT
public:
    explicit MemoryTrimmer(QObject* parent = nullptr);

    // Something large was released; trims a moment after the last such call.
    void request();
    // A trim is asked for and has not ended yet.
    bool isPending() const { return m_timer.isActive() || m_running; }

signals:
    // The freed memory was handed back (or there was no way to on this system).
    void trimmed();

private:
    void trim();
    void trimEnded();

    QTimer m_timer;
    bool m_running = false;
};

} // namespace quelm
