#pragma once

#include "stores/agentsettings/MarketplaceItem.h"
#include "core/CancelToken.h"
#include "core/Store.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class APIClient;

// The marketplace's bundle catalogue and the installs in flight.
class MarketplaceStore : public ActionStore {
    Q_OBJECT
    Q_PROPERTY(std::optional<QList<MarketplaceItem>> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QSet<QString> busy READ busy NOTIFY busyChanged)
public:
    explicit MarketplaceStore(APIClient* api, QObject* parent = nullptr);

    // The client every request of this store goes through.
    APIClient* api() const { return m_api; }

    std::optional<QList<MarketplaceItem>> items() const { return m_items; }
    // Catalogue ids with an install or uninstall in flight.
    QSet<QString> busy() const { return m_busy; }

    QCoro::Task<void> load(CancelToken cancel = CancelToken());
    // Installs or uninstalls a bundle, then fetches the catalogue again. The id is busy until
    // both requests have ended, the reloaded catalogue and the end arriving together.
    QCoro::Task<void> install(QString id);
    QCoro::Task<void> uninstall(QString id);

    // Empties the catalogue, the texts and busy; isLoading keeps its value.
    void reset();

signals:
    void itemsChanged();
    void busyChanged();

private:
    APIClient* m_api;
    QCoro::Task<void> runBundleAction(QString id, bool install);
    void setItems(QList<MarketplaceItem> items);

    std::optional<QList<MarketplaceItem>> m_items;
    QSet<QString> m_busy;
};

} // namespace quelm
