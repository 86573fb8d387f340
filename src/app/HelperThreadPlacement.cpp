#include "app/HelperThreadPlacement.h"

#include <QThread>

#include <utility>

namespace quelm {

HelperThreadPlacement::HelperThreadPlacement() {
    // Qt takes the first thread that asks for its thread data for the program's main thread. A
    // helper that made a QObject (the font thread reads font files through QFile) before this
    // thread made the application object was taken for it, and the application said it was not
    // made in the main thread.
    QThread::currentThread();
    if (sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0 && CPU_COUNT(&m_allowed) > 1) {
        m_guiCpu = sched_getcpu();
    }
}

std::thread HelperThreadPlacement::startHelper(std::function<void()> work) {
    auto helper = std::make_shared<Helper>();
    std::thread thread([this, helper, work = std::move(work)] {
        work();
        const std::lock_guard lock(m_mutex);
        helper->ended = true;
    });
    const std::lock_guard lock(m_mutex);
    helper->handle = thread.native_handle();
    m_helpers.push_back(helper);
    if (!m_released && m_guiCpu >= 0 && CPU_ISSET(m_guiCpu, &m_allowed)) {
        cpu_set_t others = m_allowed;
        CPU_CLR(m_guiCpu, &others);
        place(*helper, others);
    }
    return thread;
}

void HelperThreadPlacement::release() {
    const std::lock_guard lock(m_mutex);
    if (std::exchange(m_released, true)) {
        return;
    }
    for (const auto& helper : m_helpers) {
        place(*helper, m_allowed);
    }
}

void HelperThreadPlacement::lendGuiCpu(std::thread& helper) {
    const int cpu = sched_getcpu();
    if (CPU_COUNT(&m_allowed) < 2 || cpu < 0 || !CPU_ISSET(cpu, &m_allowed)) {
        return;
    }
    cpu_set_t own;
    CPU_ZERO(&own);
    CPU_SET(cpu, &own);
    const std::lock_guard lock(m_mutex);
    // The latest first: an ended thread's handle may be reused by a later one.
    for (auto it = m_helpers.rbegin(); it != m_helpers.rend(); ++it) {
        if (pthread_equal((*it)->handle, helper.native_handle())) {
            place(**it, own);
            return;
        }
    }
}

void HelperThreadPlacement::place(const Helper& helper, const cpu_set_t& cpus) {
    // Under the mutex: a helper not marked ended cannot end meanwhile.
    if (!helper.ended) {
        pthread_setaffinity_np(helper.handle, sizeof cpus, &cpus);
    }
}

} // namespace quelm
