/*
 * Decodes the profile inside Me. Every field is optional, so an empty object gives all three as
 * absent.
 */
#include "service/records/UserInfo.h"

namespace quelm {

UserInfo UserInfo::decode(const JSONReader& json) {
    UserInfo u;
    u.name = json.optionalString(QStringLiteral("name"));
    u.email = json.optionalString(QStringLiteral("email"));
    u.image = json.optionalString(QStringLiteral("image"));
    return u;
}

} // namespace quelm
