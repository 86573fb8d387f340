#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace quelm {

// Keeps the launcher's helper threads (the font configuration, the module's loading) off the
// CPU the GUI thread is on until the window has been painted. With no CPU idle, Linux starts a
// new thread on the CPU of the thread that made it and does not move it for tens of
// milliseconds (two runnable threads against one elsewhere is no imbalance to it), so the GUI
// thread, busy until that paint, shared its CPU with its own helpers while another ran
// something else. Made on the GUI thread before the helpers; outlives them.
class HelperThreadPlacement {
public:
    HelperThreadPlacement();
    HelperThreadPlacement(const HelperThreadPlacement&) = delete;
    HelperThreadPlacement& operator=(const HelperThreadPlacement&) = delete;

    // On the GUI thread: runs `work` on a helper thread that, until release(), runs on the
    // process's CPUs but the GUI thread's. Placed here as it is made rather than by itself: a new
    // thread starts on its maker's CPU, and behind the busy GUI thread it waited milliseconds
    // to run at all. Nothing changes where that would leave it none.
    std::thread startHelper(std::function<void()> work);

    // On the GUI thread: every helper may run anywhere again, the GUI thread's CPU included.
    // Once the window has been painted, since the GUI thread is about to wait for them, or
    // before, where the GUI thread waits for a display server anyway. Later calls do nothing.
    void release();

    // On the GUI thread, after release() and about to wait for `helper` to end: the helper runs
    // on the GUI thread's CPU alone, which the wait leaves idle. Linux does not move a thread
    // that has just run to a CPU gone idle for milliseconds, so both helpers, kept off that CPU
    // until then, went on sharing the other one while the GUI thread waited for them.
    void lendGuiCpu(std::thread& helper);

private:
    struct Helper {
        pthread_t handle{};
        // Set by the helper under the mutex as its last step: a thread's handle names the
        // caller once the thread has ended, so an ended helper is never placed.
        bool ended = false;
    };

    void place(const Helper& helper, const cpu_set_t& cpus);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Helper>> m_helpers;
    cpu_set_t m_allowed{};
    int m_guiCpu = -1;
    bool m_released = false;
};

} // namespace quelm
