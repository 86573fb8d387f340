/*
 * Counts arrivals at a hold point and lets them through by permits, by opening for good, or by
 * abandoning; every change of state happens under one mutex and then wakes all waiters, which each
 * recheck the condition themselves.
 */
#include "devservice/Gate.h"

namespace quelm::dev {

void Gate::release(int count) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_permits += count;
    }
    m_changed.notify_all();
}

void Gate::open() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

int Gate::arrivals() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

int Gate::waiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

bool Gate::pass() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_arrivals;
    ++m_waiting;
    m_changed.wait(lock, [this] { return m_open || m_abandoned || m_permits > 0; });
    --m_waiting;
    if (m_abandoned) {
        return false;
    }
    // An open gate lets arrivals through without spending permits, so permits released earlier
    // stay unused; abandoning wins over both.
    if (!m_open) {
        --m_permits;
    }
    return true;
}

void Gate::abandon() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

} // namespace quelm::dev
