// The program's allocator policy: a large block freed on any thread goes back to the
// system at once, however large the blocks freed before it were.

#include "app/AllocatorPolicy.h"

#include <QTest>

#include <cstdlib>
#include <thread>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#define QUELM_GLIBC_ALLOCATOR 1
#endif

using namespace quelm;

namespace {

// What a large block's life did to the memory mapped apart from the heaps.
struct LargeBlockLife {
    size_t mappedWhileHeld = 0;
    size_t mappedAfter = 0;
    size_t mappedBefore = 0;
};

#if defined(QUELM_GLIBC_ALLOCATOR)
constexpr size_t kBlockBytes = 8 * 1024 * 1024;

// Frees a block of the size first, as a decoded answer is dropped, then holds and frees a second
// one: the allocator's default would have taken the first as the measure of a "large" block and
// placed the second on the heap, where it stays resident after it is freed.
LargeBlockLife secondLargeBlock() {
    void* volatile first = std::malloc(kBlockBytes);
    std::free(first);
    LargeBlockLife life;
    life.mappedBefore = mallinfo2().hblkhd;
    void* volatile second = std::malloc(kBlockBytes);
    life.mappedWhileHeld = mallinfo2().hblkhd;
    std::free(second);
    life.mappedAfter = mallinfo2().hblkhd;
    return life;
}
#endif

} // namespace

class AllocatorPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void largeBlockGoesBack_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("worker thread") << true;
    }
    void largeBlockGoesBack() {
#if !defined(QUELM_GLIBC_ALLOCATOR)
        QSKIP("the settings are those of glibc's allocator, which the sanitizers replace");
#else
        QFETCH(bool, onWorker);
        AllocatorPolicy::keepLargeBlocksReturnable();
        LargeBlockLife life;
        if (onWorker) {
            std::thread worker([&life] { life = secondLargeBlock(); });
            worker.join();
        } else {
            life = secondLargeBlock();
        }
        QVERIFY2(life.mappedWhileHeld >= life.mappedBefore + kBlockBytes,
                 "the block was placed on a heap, which keeps it after it is freed");
        QCOMPARE(life.mappedAfter, life.mappedBefore);
#endif
    }
};

QTEST_GUILESS_MAIN(AllocatorPolicyTest)
#include "tst_allocatorpolicy.moc"
