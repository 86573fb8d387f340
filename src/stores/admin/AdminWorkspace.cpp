/*
 * Decodes one workspace record and the workspaces answer from JSON; id, slug, name and member
 * count go through the plain readers, while the two emails and the creation time go through
 * optional readers into std::optional fields.
 */
#include "stores/admin/AdminWorkspace.h"

namespace quelm {

AdminWorkspace AdminWorkspace::decode(const JSONReader& json) {
    AdminWorkspace w;
    w.id = json.string(QStringLiteral("id"));
    w.slug = json.string(QStringLiteral("slug"));
    w.name = json.string(QStringLiteral("name"));
    w.quelmEmail = json.optionalString(QStringLiteral("quelmEmail"));
    w.createdByEmail = json.optionalString(QStringLiteral("createdByEmail"));
    w.memberCount = json.integer(QStringLiteral("memberCount"));
    w.createdAt = json.optionalString(QStringLiteral("createdAt"));
    return w;
}

AdminWorkspacesResponse AdminWorkspacesResponse::decode(const JSONReader& json) {
    return AdminWorkspacesResponse{json.list<AdminWorkspace>(QStringLiteral("workspaces"))};
}

} // namespace quelm
