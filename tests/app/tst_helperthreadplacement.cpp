#include "app/HelperThreadPlacement.h"

#include <QFileInfo>
#include <QTest>

#include <future>
#include <thread>
#include <unistd.h>

using namespace quelm;

namespace {

cpu_set_t affinityOf(pthread_t thread) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    pthread_getaffinity_np(thread, sizeof cpus, &cpus);
    return cpus;
}

cpu_set_t onlyCpu(int cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(cpu, &cpus);
    return cpus;
}

int firstCpu(const cpu_set_t& cpus) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &cpus)) {
            return cpu;
        }
    }
    return -1;
}

// The one CPU of `all` that `some` lacks, or -1 if it lacks none or several.
int onlyCpuMissing(const cpu_set_t& all, const cpu_set_t& some) {
    int missing = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all) && !CPU_ISSET(cpu, &some)) {
            if (missing >= 0) {
                return -1;
            }
            missing = cpu;
        }
    }
    return missing;
}

// A helper started by `placement`, running until it is destroyed.
class Helper {
public:
    explicit Helper(HelperThreadPlacement& placement)
        : m_thread(placement.startHelper([this] { m_end.get_future().wait(); })) {}
    ~Helper() {
        m_end.set_value();
        m_thread.join();
    }
    std::thread& thread() { return m_thread; }
    cpu_set_t cpus() { return affinityOf(m_thread.native_handle()); }

private:
    std::promise<void> m_end;
    std::thread m_thread;
};

// Whether the thread with kernel id `tid` still exists in this process.
bool threadExists(pid_t tid) {
    return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(tid));
}

} // namespace

class TestHelperThreadPlacement : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_allowed = affinityOf(pthread_self());
        if (CPU_COUNT(&m_allowed) < 2) {
            QSKIP("needs two CPUs");
        }
    }

    // Kept off one CPU of the process's from its start until released, then back on all of
    // them; the GUI thread itself keeps all of them.
    void helperStaysOffOneCpuUntilReleased() {
        HelperThreadPlacement placement;
        Helper helper(placement);
        QVERIFY(onlyCpuMissing(m_allowed, helper.cpus()) >= 0);

        placement.release();
        const cpu_set_t released = helper.cpus();
        QVERIFY(CPU_EQUAL(&m_allowed, &released));
        const cpu_set_t gui = affinityOf(pthread_self());
        QVERIFY(CPU_EQUAL(&m_allowed, &gui));
    }

    // A helper that starts after the release, as one may where the GUI thread waits for a
    // display server, is not kept off; a second release changes nothing.
    void helperAfterReleaseRunsAnywhere() {
        HelperThreadPlacement placement;
        placement.release();
        Helper helper(placement);
        const cpu_set_t started = helper.cpus();
        QVERIFY(CPU_EQUAL(&m_allowed, &started));
        placement.release();
        const cpu_set_t now = helper.cpus();
        QVERIFY(CPU_EQUAL(&m_allowed, &now));
    }

    // The GUI thread about to wait for a helper gives it its own CPU and no other.
    void waitedForHelperGetsTheGuiThreadsCpu() {
        HelperThreadPlacement placement;
        Helper loading(placement);
        Helper other(placement);
        placement.release();
        const cpu_set_t guiOnly = onlyCpu(firstCpu(m_allowed));
        pthread_setaffinity_np(pthread_self(), sizeof guiOnly, &guiOnly);
        placement.lendGuiCpu(loading.thread());
        pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
        const cpu_set_t lent = loading.cpus();
        QVERIFY(CPU_EQUAL(&guiOnly, &lent));
        const cpu_set_t notLent = other.cpus();
        QVERIFY(CPU_EQUAL(&m_allowed, &notLent));
    }

    // A helper that has ended (not yet joined) is placed neither by the release nor by a
    // lend: the handle of an ended thread names the calling thread, which would have been
    // pinned to one CPU.
    void endedHelperIsNotPlaced() {
        HelperThreadPlacement placement;
        Helper running(placement);
        std::promise<pid_t> started;
        std::thread ended = placement.startHelper([&started] { started.set_value(gettid()); });
        const pid_t tid = started.get_future().get();
        QTRY_VERIFY(!threadExists(tid));
        placement.release();
        placement.lendGuiCpu(ended);
        ended.join();
        const cpu_set_t gui = affinityOf(pthread_self());
        QVERIFY(CPU_EQUAL(&m_allowed, &gui));
        const cpu_set_t now = running.cpus();
        QVERIFY(CPU_EQUAL(&m_allowed, &now));
    }

    // A process allowed one CPU leaves its helpers on it rather than on none, lent or not.
    void singleCpuIsLeftAlone() {
        const cpu_set_t one = onlyCpu(firstCpu(m_allowed));
        cpu_set_t started;
        cpu_set_t lent;
        std::thread gui([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            HelperThreadPlacement placement;
            Helper helper(placement);
            started = helper.cpus();
            placement.release();
            placement.lendGuiCpu(helper.thread());
            lent = helper.cpus();
        });
        gui.join();
        QVERIFY(CPU_EQUAL(&one, &started));
        QVERIFY(CPU_EQUAL(&one, &lent));
    }

private:
    cpu_set_t m_allowed{};
};

QTEST_GUILESS_MAIN(TestHelperThreadPlacement)
#include "tst_helperthreadplacement.moc"
