/*
 * Keeps the rows that pass the caller's test while they are out of view. keep hides each such row
 * and records it once. prune forgets rows that are gone, shown again or failing the test.
 */
#include "chat/KeptAliveRows.h"

namespace quelm {

bool KeptAliveRows::keep(QWidget* row) {
    if (!m_keepAlive || !m_keepAlive(row)) {
        return false;
    }
    row->hide();
    if (!m_keptAlive.contains(row)) {
        m_keptAlive.append(row);
    }
    return true;
}

void KeptAliveRows::prune(const std::function<void(QWidget*)>& release) {
    for (qsizetype k = m_keptAlive.size() - 1; k >= 0; --k) {
        QWidget* kept = m_keptAlive.at(k);
        if (!kept || !m_keepAlive || !m_keepAlive(kept) || kept->isVisible()) {
            m_keptAlive.removeAt(k);
            // A row shown again is back in use and is not released.
            if (kept && !kept->isVisible()) {
                release(kept);
            }
        }
    }
}

} // namespace quelm
