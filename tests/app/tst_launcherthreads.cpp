// The launcher starts helper threads before it makes the application object; a helper may use
// Qt's objects (the font thread reads font files through QFile) before that. Qt must still take
// the launcher's own thread for the main thread. Its own main(): the helper runs before the
// application object exists, as in the launcher.

#include "app/HelperThreadPlacement.h"
#include "support/QtWarnings.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <future>
#include <memory>
#include <thread>

using namespace quelm;

namespace {
std::unique_ptr<test::QtWarnings> g_warnings;
} // namespace

class TestLauncherThreads : public QObject {
    Q_OBJECT

private slots:
    void applicationMadeInTheMainThread() {
        const QStringList found = g_warnings->matching({QStringLiteral("main() thread")});
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
    }
};

int main(int argc, char** argv) {
    g_warnings = std::make_unique<test::QtWarnings>();
    HelperThreadPlacement placement;
    std::promise<void> qtUsed;
    std::promise<void> applicationMade;
    std::thread helper = placement.startHelper([&] {
        {
            QObject object;
        }
        qtUsed.set_value();
        // Alive while the application object is made, as the font thread is.
        applicationMade.get_future().wait();
    });
    qtUsed.get_future().wait();
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        applicationMade.set_value();
        helper.join();
        TestLauncherThreads test;
        code = QTest::qExec(&test, argc, argv);
    }
    g_warnings.reset();
    return code;
}

#include "tst_launcherthreads.moc"
