#include "app/HelperThreadPlacement.h"

#include <QTest>

#include <future>
#include <thread>

using namespace quelm;

namespace {

cpu_set_t ownAffinity() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    pthread_getaffinity_np(pthread_self(), sizeof cpus, &cpus);
    return cpus;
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

// A helper thread that enters `placement`, then reports its CPUs each time it is asked to.
class Helper {
public:
    explicit Helper(HelperThreadPlacement& placement)
        : m_thread([this, &placement] {
            placement.keepOffGuiCpu();
            m_entered.set_value(ownAffinity());
            m_ask.get_future().wait();
            m_asked.set_value(ownAffinity());
        }) {}
    ~Helper() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    cpu_set_t cpusOnEntering() { return m_entered.get_future().get(); }
    cpu_set_t cpusNow() {
        m_ask.set_value();
        return m_asked.get_future().get();
    }

private:
    std::promise<cpu_set_t> m_entered;
    std::promise<void> m_ask;
    std::promise<cpu_set_t> m_asked;
    std::thread m_thread;
};

} // namespace

class TestHelperThreadPlacement : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_allowed = ownAffinity();
        if (CPU_COUNT(&m_allowed) < 2) {
            QSKIP("needs two CPUs");
        }
    }

    // Kept off one CPU of the process's until released, then back on all of them; the GUI
    // thread itself keeps all of them.
    void helperStaysOffOneCpuUntilReleased() {
        HelperThreadPlacement placement;
        Helper helper(placement);
        const cpu_set_t kept = helper.cpusOnEntering();
        QVERIFY(onlyCpuMissing(m_allowed, kept) >= 0);

        placement.release();
        const cpu_set_t released = helper.cpusNow();
        QVERIFY(CPU_EQUAL(&m_allowed, &released));
        const cpu_set_t gui = ownAffinity();
        QVERIFY(CPU_EQUAL(&m_allowed, &gui));
    }

    // A helper that starts after the release, as one may where the GUI thread waits for a
    // display server, is not kept off; a second release changes nothing.
    void helperAfterReleaseRunsAnywhere() {
        HelperThreadPlacement placement;
        placement.release();
        Helper helper(placement);
        const cpu_set_t entered = helper.cpusOnEntering();
        QVERIFY(CPU_EQUAL(&m_allowed, &entered));
        placement.release();
        const cpu_set_t now = helper.cpusNow();
        QVERIFY(CPU_EQUAL(&m_allowed, &now));
    }

    // Every helper is released, also one that has ended (not yet joined) by then.
    void everyHelperIsReleased() {
        HelperThreadPlacement placement;
        std::promise<void> ending;
        std::thread ended([&placement, &ending] {
            placement.keepOffGuiCpu();
            ending.set_value();
        });
        Helper running(placement);
        QVERIFY(onlyCpuMissing(m_allowed, running.cpusOnEntering()) >= 0);
        ending.get_future().wait();
        placement.release();
        ended.join();
        const cpu_set_t now = running.cpusNow();
        QVERIFY(CPU_EQUAL(&m_allowed, &now));
    }

    // A process allowed one CPU leaves its helpers on it rather than on none.
    void singleCpuIsLeftAlone() {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        cpu_set_t entered;
        std::thread gui([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            HelperThreadPlacement placement;
            Helper helper(placement);
            entered = helper.cpusOnEntering();
            placement.release();
            helper.cpusNow();
        });
        gui.join();
        QVERIFY(CPU_EQUAL(&one, &entered));
    }

private:
    cpu_set_t m_allowed{};
};

QTEST_GUILESS_MAIN(TestHelperThreadPlacement)
#include "tst_helperthreadplacement.moc"
