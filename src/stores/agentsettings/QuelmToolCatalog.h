#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// One tool of the catalogue; identified by name.
struct QuelmTool {
    QString name;
    QString description;
    bool available = false;
    std::optional<QString> source;

    static QuelmTool decode(const JSONReader& json);
    bool operator==(const QuelmTool&) const = default;
};

// A group of the catalogue as the service groups its tools; identified by key.
struct QuelmToolGroup {
    QString key;
    QString label;
    bool available = false;
    std::optional<QString> availabilityLabel;
    std::optional<QString> note;
    std::optional<QString> connectHref;
    std::optional<QString> connectLabel;
    QList<QuelmTool> tools;

    static QuelmToolGroup decode(const JSONReader& json);
    bool operator==(const QuelmToolGroup&) const = default;
};

// The catalogue of the agent's tools, the answer of GET "/v1/quelm/tools".
struct QuelmToolCatalog {
    QList<QuelmToolGroup> groups;

    static QuelmToolCatalog decode(const JSONReader& json);
    bool operator==(const QuelmToolCatalog&) const = default;
};

} // namespace quelm
