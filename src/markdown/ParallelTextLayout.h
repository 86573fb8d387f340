#pragma once

#include <QFuture>
#include <QtGlobal>

#include <utility>
#include <vector>

class QTextDocument;

namespace quelm {

// Lays separate text documents out side by side: the calling thread takes part and waits, on a
// pool of threads kept for it. No document may be touched by two threads, nor by anything else
// meanwhile.
class ParallelTextLayout {
public:
    // Each document laid out at its text width. Each is taken from its parent and its thread
    // meanwhile, and given back to both: it must live in the calling thread.
    static void layOut(std::vector<std::pair<QTextDocument*, qreal>>& pending);
    // The same on the pool's threads alone: returns at once, and the future ends once all are
    // laid out. The documents must have no parent (a document's layout starts timers of its
    // own, so each is moved to the thread that lays it out, and back); until the future ends
    // nothing may touch them, nor delete them.
    static QFuture<void> layOutInBackground(std::vector<std::pair<QTextDocument*, qreal>> pending);
};

} // namespace quelm
