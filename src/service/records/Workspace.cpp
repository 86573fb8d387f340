/*
 * Decodes one membership; id, slug, name and role are all required, so any missing or null one
 * fails it.
 */
#include "service/records/Workspace.h"

namespace quelm {

Workspace Workspace::decode(const JSONReader& json) {
    Workspace w;
    w.id = json.string(QStringLiteral("id"));
    w.slug = json.string(QStringLiteral("slug"));
    w.name = json.string(QStringLiteral("name"));
    w.role = json.string(QStringLiteral("role"));
    return w;
}

} // namespace quelm
