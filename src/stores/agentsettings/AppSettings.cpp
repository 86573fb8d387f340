/*
 * Decodes the settings answer into AppSettings: the model, plus the optional provider and
 * codexModel keys.
 */
#include "stores/agentsettings/AppSettings.h"

namespace quelm {

AppSettings AppSettings::decode(const JSONReader& json) {
    AppSettings s;
    s.model = json.string(QStringLiteral("model"));
    s.provider = json.optionalString(QStringLiteral("provider"));
    s.codexModel = json.optionalString(QStringLiteral("codexModel"));
    return s;
}

} // namespace quelm
