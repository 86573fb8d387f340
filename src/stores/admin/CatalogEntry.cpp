/*
 * Turns the service's catalogue JSON into records. CatalogEntry::decode reads each field by its
 * camelCase key, and AdminCatalogResponse wraps the "entries" array, decoded element by element as
 * CatalogEntry.
 */
#include "stores/admin/CatalogEntry.h"

namespace quelm {

CatalogEntry CatalogEntry::decode(const JSONReader& json) {
    CatalogEntry e;
    e.id = json.string(QStringLiteral("id"));
    e.version = json.string(QStringLiteral("version"));
    e.source = json.optionalString(QStringLiteral("source"));
    e.name = json.string(QStringLiteral("name"));
    e.tagline = json.string(QStringLiteral("tagline"));
    e.whatItDoes = json.string(QStringLiteral("whatItDoes"));
    e.iconKey = json.optionalString(QStringLiteral("iconKey"));
    e.accent = json.optionalString(QStringLiteral("accent"));
    // The std::optional list keeps an absent "exampleQueries" apart from an empty one.
    e.exampleQueries = json.optionalStringList(QStringLiteral("exampleQueries"));
    return e;
}

AdminCatalogResponse AdminCatalogResponse::decode(const JSONReader& json) {
    return AdminCatalogResponse{json.list<CatalogEntry>(QStringLiteral("entries"))};
}

} // namespace quelm
