/*
 * Decodes the marketplace catalogue as a tree. MarketplaceCatalog reads the "entries" array of
 * MarketplaceItem records. Each item reads an optional "resources" object holding agent and skill
 * lists, an optional "installed" object and an optional "integrations" array, each as a nested
 * record. agentCount and skillCount sum up the resources, so callers don't have to check two
 * layers of optionals.
 */
#include "stores/agentsettings/MarketplaceItem.h"

namespace quelm {

// Agent resources carry the same optional model, turn and tool fields as a library subagent, but
// are keyed by slug instead of id.
MarketplaceAgentResource MarketplaceAgentResource::decode(const JSONReader& json) {
    MarketplaceAgentResource a;
    a.slug = json.string(QStringLiteral("slug"));
    a.description = json.string(QStringLiteral("description"));
    a.model = json.optionalString(QStringLiteral("model"));
    a.maxTurns = json.optionalInteger(QStringLiteral("maxTurns"));
    a.mcpServerNames = json.optionalStringList(QStringLiteral("mcpServerNames"));
    a.tools = json.optionalStringList(QStringLiteral("tools"));
    return a;
}

MarketplaceSkillResource MarketplaceSkillResource::decode(const JSONReader& json) {
    MarketplaceSkillResource s;
    s.slug = json.string(QStringLiteral("slug"));
    s.description = json.string(QStringLiteral("description"));
    return s;
}

MarketplaceResources MarketplaceResources::decode(const JSONReader& json) {
    MarketplaceResources r;
    r.agents = json.optionalList<MarketplaceAgentResource>(QStringLiteral("agents"));
    r.skills = json.optionalList<MarketplaceSkillResource>(QStringLiteral("skills"));
    return r;
}

// catalogId is optional here even though the item has its own id; enabled is read as a plain
// boolean.
MarketplaceInstalledStatus MarketplaceInstalledStatus::decode(const JSONReader& json) {
    MarketplaceInstalledStatus s;
    s.catalogId = json.optionalString(QStringLiteral("catalogId"));
    s.enabled = json.boolean(QStringLiteral("enabled"));
    s.installedAt = json.optionalString(QStringLiteral("installedAt"));
    return s;
}

// connectUrl is optional, so an integration can be listed with connected set but no link.
MarketplaceIntegrationState MarketplaceIntegrationState::decode(const JSONReader& json) {
    MarketplaceIntegrationState s;
    s.id = json.string(QStringLiteral("id"));
    s.label = json.string(QStringLiteral("label"));
    s.connectUrl = json.optionalString(QStringLiteral("connectUrl"));
    s.connected = json.boolean(QStringLiteral("connected"));
    return s;
}

// Zero when either resources or its agents list is absent. For example, resources with two agents
// and no skills list give agentCount 2 and skillCount 0.
qsizetype MarketplaceItem::agentCount() const {
    return resources && resources->agents ? resources->agents->size() : 0;
}

qsizetype MarketplaceItem::skillCount() const {
    return resources && resources->skills ? resources->skills->size() : 0;
}

MarketplaceItem MarketplaceItem::decode(const JSONReader& json) {
    MarketplaceItem i;
    i.id = json.string(QStringLiteral("id"));
    i.version = json.string(QStringLiteral("version"));
    i.source = json.optionalString(QStringLiteral("source"));
    i.name = json.string(QStringLiteral("name"));
    i.tagline = json.string(QStringLiteral("tagline"));
    i.whatItDoes = json.string(QStringLiteral("whatItDoes"));
    i.iconKey = json.optionalString(QStringLiteral("iconKey"));
    i.accent = json.optionalString(QStringLiteral("accent"));
    i.exampleQueries = json.optionalStringList(QStringLiteral("exampleQueries"));
    i.resources = json.optionalRecord<MarketplaceResources>(QStringLiteral("resources"));
    // Whether this comes back set is all that decides isInstalled, whatever its enabled flag says.
    i.installed = json.optionalRecord<MarketplaceInstalledStatus>(QStringLiteral("installed"));
    i.integrations = json.optionalList<MarketplaceIntegrationState>(QStringLiteral("integrations"));
    return i;
}

MarketplaceCatalog MarketplaceCatalog::decode(const JSONReader& json) {
    MarketplaceCatalog c;
    c.entries = json.list<MarketplaceItem>(QStringLiteral("entries"));
    return c;
}

} // namespace quelm
