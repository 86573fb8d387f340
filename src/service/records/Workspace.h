#pragma once

#include "service/json/JSONReader.h"

#include <QString>

namespace quelm {

// One workspace membership of the signed-in user; identified by id.
struct Workspace {
    QString id;
    QString slug;
    QString name;
    QString role; // the user's role in it, e.g. "owner" or "admin"

    static Workspace decode(const JSONReader& json);
    bool operator==(const Workspace&) const = default;
};

} // namespace quelm
