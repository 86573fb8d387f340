#include "app/FontConfigWarmUp.h"
#include "app/HelperThreadPlacement.h"

#include <QFontDatabase>
#include <QTest>

using namespace quelm;

class TestFontConfigWarmUp : public QObject {
    Q_OBJECT

private slots:
    // The thread ends however far the start got: a launcher that quits before its window was
    // painted never announces the application, and must not hang on the way out.
    void endsAtEveryStage_data() {
        QTest::addColumn<int>("announcements");
        QTest::addColumn<bool>("waitsFirst");
        QTest::newRow("never announced") << 0 << false;
        QTest::newRow("never announced, waited for") << 0 << true;
        QTest::newRow("announced") << 1 << false;
        QTest::newRow("announced, waited for") << 1 << true;
        QTest::newRow("announced twice") << 2 << true;
    }
    void endsAtEveryStage() {
        QFETCH(int, announcements);
        QFETCH(bool, waitsFirst);
        HelperThreadPlacement placement;
        FontConfigWarmUp fonts(placement);
        if (waitsFirst) {
            fonts.wait();
        }
        for (int i = 0; i < announcements; ++i) {
            fonts.applicationCreated();
        }
        placement.release();
        fonts.finish();
        if (announcements > 0) {
            QVERIFY(!QFontDatabase::families().isEmpty());
        }
        // Once ended, it stays ended.
        fonts.finish();
        fonts.wait();
    }
};

QTEST_MAIN(TestFontConfigWarmUp)
#include "tst_fontconfigwarmup.moc"
