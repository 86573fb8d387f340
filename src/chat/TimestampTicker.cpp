#include "chat/TimestampTicker.h"

namespace quelm {

TimestampTicker::TimestampTicker() {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TimestampTicker::tick);
}

TimestampTicker& TimestampTicker::shared() {
    static TimestampTicker ticker;
    return ticker;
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
