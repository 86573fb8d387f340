#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// A skill installed in the agent's library; identified by id.
struct LibrarySkill {
    QString id;
    QString name;
    QString description;
    bool enabled = false;
    std::optional<QString> updatedAt;

    static LibrarySkill decode(const JSONReader& json);
    bool operator==(const LibrarySkill&) const = default;
};

} // namespace quelm
