#pragma once

#include "service/json/JSONReader.h"

#include <QString>

namespace quelm {

// An agreement the user has not accepted yet; identified by kind.
struct PendingAgreement {
    QString kind;
    QString version;

    static PendingAgreement decode(const JSONReader& json);
    bool operator==(const PendingAgreement&) const = default;
};

} // namespace quelm
