/*
 * Decodes one library skill from its JSON object: id, name, description and the enabled flag, with
 * updatedAt kept optional.
 */
#include "stores/agentsettings/LibrarySkill.h"

namespace quelm {

LibrarySkill LibrarySkill::decode(const JSONReader& json) {
    LibrarySkill s;
    s.id = json.string(QStringLiteral("id"));
    s.name = json.string(QStringLiteral("name"));
    s.description = json.string(QStringLiteral("description"));
    s.enabled = json.boolean(QStringLiteral("enabled"));
    s.updatedAt = json.optionalString(QStringLiteral("updatedAt"));
    return s;
}

} // namespace quelm
