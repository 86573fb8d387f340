#pragma once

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
    // Each document laid out at its text width.
    static void layOut(std::vector<std::pair<QTextDocument*, qreal>>& pending);
};

} // namespace quelm
