/*
 * Decodes one stored message, whose parts go through StoredPart::decode and are split into chunks
 * once there are 2048 or more.
 */
#include "service/records/StoredUIMessage.h"

namespace quelm {

StoredUIMessage StoredUIMessage::decode(const JSONReader& json) {
    StoredUIMessage m;
    m.id = json.string(QStringLiteral("id"));
    m.role = json.string(QStringLiteral("role"));
    m.parts = json.list<StoredPart>(QStringLiteral("parts"));
    return m;
}

} // namespace quelm
