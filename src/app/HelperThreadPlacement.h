#pragma once

#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace quelm {

// Keeps the launcher's helper threads (the font configuration, the module's loading) off the
// CPU the GUI thread is on until the window has been painted. With no CPU idle, Linux starts a
// new thread on the CPU of the thread that made it and does not move it for tens of
// milliseconds (two runnable threads against one elsewhere is no imbalance to it), so the GUI
// thread, busy until that paint, shared its CPU with its own helpers while another ran
// something else. Made on the GUI thread before the helpers.
class HelperThreadPlacement {
public:
    HelperThreadPlacement();
    HelperThreadPlacement(const HelperThreadPlacement&) = delete;
    HelperThreadPlacement& operator=(const HelperThreadPlacement&) = delete;

    // Called first thing on a helper thread: until release(), it runs on the process's CPUs
    // but the GUI thread's. Nothing changes where that would leave it none.
    void keepOffGuiCpu();

    // On the GUI thread: every helper may run anywhere again, the GUI thread's CPU included.
    // Once the window has been painted, since the GUI thread is about to wait for them, or
    // before, where the GUI thread waits for a display server anyway. Later calls do nothing.
    void release();

private:
    std::mutex m_mutex;
    std::vector<pthread_t> m_helpers; // the helpers kept off, whether or not they still run
    cpu_set_t m_allowed{};
    int m_guiCpu = -1;
    bool m_released = false;
};

} // namespace quelm
