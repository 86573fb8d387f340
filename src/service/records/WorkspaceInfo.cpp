/*
 * Decodes a workspace record. Only id, slug and name are required; the agent fields, the creator
 * and both timestamps stay nullopt when missing or null.
 */
#include "service/records/WorkspaceInfo.h"

namespace quelm {

WorkspaceInfo WorkspaceInfo::decode(const JSONReader& json) {
    WorkspaceInfo w;
    w.id = json.string(QStringLiteral("id"));
    w.slug = json.string(QStringLiteral("slug"));
    w.name = json.string(QStringLiteral("name"));
    w.quelmEmail = json.optionalString(QStringLiteral("quelmEmail"));
    w.quelmDisplayName = json.optionalString(QStringLiteral("quelmDisplayName"));
    w.createdByUserId = json.optionalString(QStringLiteral("createdByUserId"));
    w.createdAt = json.optionalString(QStringLiteral("createdAt"));
    w.updatedAt = json.optionalString(QStringLiteral("updatedAt"));
    return w;
}

} // namespace quelm
