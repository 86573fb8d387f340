/*
 * Keeps the marketplace catalogue and the set of bundle ids with a change in flight. load and each
 * install or uninstall run through the ActionStore runners. Both pass a callback that replaces the
 * whole item list with a fetched catalogue rather than editing it in place.
 */
#include "stores/agentsettings/MarketplaceStore.h"

#include "stores/agentsettings/AgentEndpoints.h"
#include "service/APIClient.h"

#include <QPointer>

namespace quelm {

namespace {
const QString kCatalogPath = QStringLiteral("/v1/marketplace/catalog");
}

MarketplaceStore::MarketplaceStore(APIClient* api, QObject* parent)
    : ActionStore(parent)
    , m_api(api) {}

QCoro::Task<void> MarketplaceStore::load(CancelToken cancel) {
    return runLoad([this, cancel] { return api()->get<MarketplaceCatalog>(kCatalogPath, cancel); },
                   [this](MarketplaceCatalog catalog) { setItems(std::move(catalog.entries)); });
}

QCoro::Task<void> MarketplaceStore::install(QString id) {
    return runBundleAction(std::move(id), true);
}

QCoro::Task<void> MarketplaceStore::uninstall(QString id) {
    return runBundleAction(std::move(id), false);
}

QCoro::Task<void> MarketplaceStore::runBundleAction(QString id, bool install) {
    // Detects whether the store was destroyed while runAction was suspended, so busy isn't touched
    // afterwards.
    QPointer<MarketplaceStore> self(this);
    m_busy.insert(id);
    emit busyChanged();
    APIClient* client = api();
    auto change = [client, id, install] {
        return install ? AgentEndpoints::installBundle(client, id)
                       : AgentEndpoints::uninstallBundle(client, id);
    };
    // Unlike load, this reload passes no cancel token.
    auto reload = [client] { return client->get<MarketplaceCatalog>(kCatalogPath); };
    auto assign = [this](MarketplaceCatalog catalog) { setItems(std::move(catalog.entries)); };
    co_await runAction(change, reload, assign);
    // remove returns false if reset already cleared the id, so busyChanged is emitted only when
    // the set really shrinks.
    if (self && m_busy.remove(id)) {
        emit busyChanged();
    }
}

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

void MarketplaceStore::setItems(QList<MarketplaceItem> items) {
    m_items = std::move(items);
    emit itemsChanged();
}

} // namespace quelm
