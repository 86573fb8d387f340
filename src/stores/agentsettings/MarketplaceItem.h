#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// One agent a bundle brings; identified by slug.
struct MarketplaceAgentResource {
    QString slug;
    QString description;
    std::optional<QString> model;
    std::optional<qint64> maxTurns;
    std::optional<QList<QString>> mcpServerNames;
    std::optional<QList<QString>> tools;

    static MarketplaceAgentResource decode(const JSONReader& json);
    bool operator==(const MarketplaceAgentResource&) const = default;
};

// One skill a bundle brings; identified by slug.
struct MarketplaceSkillResource {
    QString slug;
    QString description;

    static MarketplaceSkillResource decode(const JSONReader& json);
    bool operator==(const MarketplaceSkillResource&) const = default;
};

// What a bundle brings.
struct MarketplaceResources {
    std::optional<QList<MarketplaceAgentResource>> agents;
    std::optional<QList<MarketplaceSkillResource>> skills;

    static MarketplaceResources decode(const JSONReader& json);
    bool operator==(const MarketplaceResources&) const = default;
};

// The installation of a bundle for the user.
struct MarketplaceInstalledStatus {
    std::optional<QString> catalogId;
    bool enabled = false;
    std::optional<QString> installedAt;

    static MarketplaceInstalledStatus decode(const JSONReader& json);
    bool operator==(const MarketplaceInstalledStatus&) const = default;
};

// An outside service a bundle needs; identified by id.
struct MarketplaceIntegrationState {
    QString id;
    QString label;
    std::optional<QString> connectUrl;
    bool connected = false;

    static MarketplaceIntegrationState decode(const JSONReader& json);
    bool operator==(const MarketplaceIntegrationState&) const = default;
};

// One bundle of the marketplace catalogue; identified by its catalogue id.
struct MarketplaceItem {
    QString id;
    QString version;
    std::optional<QString> source;
    QString name;
    QString tagline;
    QString whatItDoes;
    std::optional<QString> iconKey;
    std::optional<QString> accent;
    std::optional<QList<QString>> exampleQueries;
    std::optional<MarketplaceResources> resources;
    std::optional<MarketplaceInstalledStatus> installed; // present exactly when installed
    std::optional<QList<MarketplaceIntegrationState>> integrations;

    bool isInstalled() const { return installed.has_value(); }
    qsizetype agentCount() const;
    qsizetype skillCount() const;

    static MarketplaceItem decode(const JSONReader& json);
    bool operator==(const MarketplaceItem&) const = default;
};

// The answer of GET "/v1/marketplace/catalog".
struct MarketplaceCatalog {
    QList<MarketplaceItem> entries;

    static MarketplaceCatalog decode(const JSONReader& json);
    bool operator==(const MarketplaceCatalog&) const = default;
};

} // namespace quelm
