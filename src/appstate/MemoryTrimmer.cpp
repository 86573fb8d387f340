#include "appstate/MemoryTrimmer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelm {

namespace {
// Long enough that the views rebuilding after a release have done their allocating.
constexpr int kDelayMs = 300;
} // namespace

MemoryTrimmer::MemoryTrimmer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryTrimmer::trim);
}

void MemoryTrimmer::request() {
    m_timer.start();
}

void MemoryTrimmer::trim() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    emit trimmed();
}

} // namespace quelm
