#include "app/HelperThreadPlacement.h"

namespace quelm {

HelperThreadPlacement::HelperThreadPlacement() {
    if (sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0 && CPU_COUNT(&m_allowed) > 1) {
        m_guiCpu = sched_getcpu();
    }
}

void HelperThreadPlacement::keepOffGuiCpu() {
    const std::lock_guard lock(m_mutex);
    if (m_released || m_guiCpu < 0 || !CPU_ISSET(m_guiCpu, &m_allowed)) {
        return;
    }
    cpu_set_t others = m_allowed;
    CPU_CLR(m_guiCpu, &others);
    if (pthread_setaffinity_np(pthread_self(), sizeof others, &others) == 0) {
        m_helpers.push_back(pthread_self());
    }
}

void HelperThreadPlacement::release() {
    const std::lock_guard lock(m_mutex);
    m_released = true;
    for (const pthread_t helper : m_helpers) {
        // Fails harmlessly for a helper that has ended already (its handle stays valid until
        // it is joined, after this).
        pthread_setaffinity_np(helper, sizeof m_allowed, &m_allowed);
    }
    m_helpers.clear();
}

} // namespace quelm
