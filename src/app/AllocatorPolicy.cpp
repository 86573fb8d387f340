#include "app/AllocatorPolicy.h"

#include <cstdlib> // defines __GLIBC__ where the allocator is glibc's

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelm {

namespace {
#if defined(__GLIBC__)
// Blocks from this size on are mapped on their own and unmapped when freed, and a heap's free
// top from this size on is handed back as it is freed: the allocator's own default.
constexpr int kLargeBlockBytes = 128 * 1024;
#endif
} // namespace

// By default the allocator raises both limits to the size of the largest block freed so far (up
// to 32 MiB), and malloc_trim never shrinks the free top of a worker thread's heap: after a
// 20,000-user answer was decoded on a worker, its heap kept megabytes resident for good, a little
// more with each visit whose work landed on another thread. Set explicitly, the limits stay.
void AllocatorPolicy::keepLargeBlocksReturnable() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
#endif
}

} // namespace quelm
