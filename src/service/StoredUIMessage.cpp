/*
 * Builds a stored message from JSON by reading its id, role and list of parts.
 */
#include "service/StoredUIMessage.h"

namespace quelm {

StoredUIMessage StoredUIMessage::decode(const JsonReader& json) {
    StoredUIMessage m;
    m.id = json.string(QStringLiteral("id"));
    m.role = json.string(QStringLiteral("role"));
    m.parts = json.list<StoredPart>(QStringLiteral("parts"));
    return m;
}

} // namespace quelm
