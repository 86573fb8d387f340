#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A bundle of the service's catalogue; identified by id, by which it is deleted.
struct CatalogEntry {
    QString id;
    QString version;
    std::optional<QString> source;
    QString name;
    QString tagline;
    QString whatItDoes;
    std::optional<QString> iconKey;
    std::optional<QString> accent;
    std::optional<QList<QString>> exampleQueries;

    static CatalogEntry decode(const JSONReader& json);
};

// The answer of GET "/v1/admin/catalog".
struct AdminCatalogResponse {
    QList<CatalogEntry> entries;

    static AdminCatalogResponse decode(const JSONReader& json);
};

} // namespace quelm
