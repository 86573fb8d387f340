#include "appstate/MemoryTrimmer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace quelm;

// When the trimmer hands freed memory back.
class TestMemoryTrimmer : public QObject {
    Q_OBJECT

private slots:
    // The walk over the heap holds the allocator's lock: while the thread the trimmer lives on
    // is busy (it allocates as it builds what was opened) the trim waits, and it runs once that
    // thread has time to spare.
    void waitsWhileItsThreadIsBusy() {
        QElapsedTimer wall;
        wall.start();
        bool busy = true;
        qint64 idleCpu = 0;
        int looks = 0;
        // Busy: the thread's CPU time goes on with the clock. Idle: it stands still.
        MemoryTrimmer trimmer(nullptr, [&] {
            ++looks;
            return busy ? wall.nsecsElapsed() : idleCpu;
        });
        QSignalSpy trimmed(&trimmer, &MemoryTrimmer::trimmed);
        trimmer.request();
        // Due three times meanwhile.
        QTRY_VERIFY(looks >= 4);
        QCOMPARE(trimmed.count(), 0);
        QVERIFY(trimmer.isPending());

        busy = false;
        idleCpu = wall.nsecsElapsed();
        QTRY_COMPARE(trimmed.count(), 1);
        QVERIFY(!trimmer.isPending());
    }
};

QTEST_GUILESS_MAIN(TestMemoryTrimmer)
#include "tst_memorytrimmer.moc"
