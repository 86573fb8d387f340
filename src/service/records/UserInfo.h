#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// The profile data inside Me.
struct UserInfo {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> image; // the picture as the service names it

    static UserInfo decode(const JSONReader& json);
    bool operator==(const UserInfo&) const = default;
};

} // namespace quelm
