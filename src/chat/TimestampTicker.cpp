/*
 * Counts the visible labels and runs a repeating 10 s timer only while that count is above zero,
 * emitting tick on each timeout.
 */
#include "chat/TimestampTicker.h"

namespace quelm {

TimestampTicker::TimestampTicker(QObject* parent)
    : QObject(parent) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TimestampTicker::tick);
}

void TimestampTicker::addVisible() {
    if (m_visible++ == 0) {
        m_timer.start();
    }
}

void TimestampTicker::removeVisible() {
    if (m_visible > 0 && --m_visible == 0) {
        m_timer.stop();
    }
}

} // namespace quelm
