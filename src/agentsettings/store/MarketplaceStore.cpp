/*
 * Holds marketplace items and the busy set. reset empties both, signalling busyChanged only when
 * something was busy.
 */
#include "agentsettings/store/MarketplaceStore.h"

namespace quelm {

MarketplaceStore::MarketplaceStore(APIClient* api, QObject* parent)
    : ActionStore(api, parent) {}

void MarketplaceStore::reset() {
    startNewGeneration();
    m_items.reset();
    emit itemsChanged();
    clearErrors();
    if (!m_busy.isEmpty()) {
        m_busy.clear();
        emit busyChanged();
    }
}

} // namespace quelm
