#pragma once

#include "service/json/JSONReader.h"
#include "service/records/StoredPart.h"

#include <QList>
#include <QString>

namespace quelm {

// One stored message of a conversation, read with default keys ("id", "role", "parts").
struct StoredUIMessage {
    QString id;
    QString role; // the service's role name, e.g. "user" or "assistant"
    QList<StoredPart> parts;

    static StoredUIMessage decode(const JSONReader& json);
    bool operator==(const StoredUIMessage&) const = default;
};

} // namespace quelm
