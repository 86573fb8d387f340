/*
 * Serves the workspace administration API under /v1/workspaces/<slug>: reading and deleting a
 * workspace, listing members, managing invitations, changing roles, removing members and reading
 * the audit log. Each request is authorized first and then routed inside withState. route splits
 * the raw target, builds a WorkspaceRequest that copies the workspace out of the state's extras,
 * and dispatches on method and remaining segments to a handler returning an Answer. Handlers that
 * change something append an audit entry and call save() to write the copy back, and syncIdentity
 * keeps the viewer's own workspace list in step with their membership.
 */
#include "devservice/DevService.h"
#include "devservice/RouteHelpers.h"

#include <httplib.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <optional>

namespace quelm::dev {

namespace {

// The workspaces live in the state's extras: slug → {"workspace", "members", "invites", "audit"}.
const char* kArea = "workspaces";

// A handler's result before it is written to the response; the default is 200 with an empty
// object.
struct Answer {
    int status = 200;
    QJsonObject body;
};

Answer error(int status, const char* message) {
    return Answer{status, QJsonObject{{"error", message}}};
}

void send(httplib::Response& res, const Answer& answer) {
    res.status = answer.status;
    // A 204 is sent without any body, whatever the Answer holds.
    if (answer.status == 204) {
        return;
    }
    res.set_content(QJsonDocument(answer.body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}

QString viewerId(const DevState& s) {
    return s.me.value("user_id").toString();
}

// A linear search that returns a copy of the first row whose key equals value, reporting its
// position through index when asked, so with duplicates the first match wins.
std::optional<QJsonObject> findByKey(const QJsonArray& rows, const char* key, const QString& value,
                                     qsizetype* index = nullptr) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toObject().value(key).toString() == value) {
            if (index) {
                *index = i;
            }
            return rows.at(i).toObject();
        }
    }
    return std::nullopt;
}

// One request against one workspace, with the state locked.
class WorkspaceRequest {
public:
    WorkspaceRequest(DevState& s, const QString& slug)
        : m_state(s)
        , m_slug(slug) {
        // operator[] creates an empty area when the state has none, so a missing area reads as no
        // workspaces and leads to a 404.
        m_all = s.extras[kArea];
        if (m_all.contains(slug)) {
            m_ws = m_all.value(slug).toObject();
            m_members = m_ws.value("members").toArray();
            // The viewer is looked up by the signed-in identity's user_id among the members;
            // without a match visible() is false and no handler runs.
            m_viewer = findByKey(m_members, "user_id", viewerId(s));
        }
    }

    // Someone who is not a member learns nothing, not even that the workspace exists.
    bool visible() const { return m_viewer.has_value(); }
    QString role() const { return m_viewer ? m_viewer->value("role").toString() : QString(); }
    bool canManage() const { return role() == "owner" || role() == "admin"; }

    // These return references into the request's own copy, and edits reach the state only through
    // save().
    QJsonObject& workspace() { return m_ws; }
    QJsonArray& members() { return m_members; }

    // Requires a visible viewer, because the actor's email is read through m_viewer.
    void audit(const QString& action, const QString& targetType, const QString& targetId,
               const QJsonObject& metadata = {}) {
        QJsonArray entries = m_ws.value("audit").toArray();
        // The log is kept newest first, so the new id is the first entry's id plus one: with the
        // seeded log of 320 entries the next id is 321, and an empty log starts at 1.
        const qint64 id = entries.isEmpty() ? 1 : entries.first().toObject().value("id").toInteger() + 1;
        QJsonObject entry{{"id", id},
                          {"action", action},
                          {"actor_email", m_viewer->value("email")},
                          {"target_type", targetType},
                          {"target_id", targetId},
                          {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        if (!metadata.isEmpty()) {
            entry.insert("metadata", metadata);
        }
        entries.prepend(entry);
        m_ws.insert("audit", entries);
    }

    // Writes the member list back into the workspace and the workspace back into the whole area;
    // handlers call it after all their edits and audit entries.
    void save() {
        m_ws.insert("members", m_members);
        m_all.insert(m_slug, m_ws);
        m_state.extras[kArea] = m_all;
    }

    void remove() {
        m_all.remove(m_slug);
        m_state.extras[kArea] = m_all;
    }

    DevState& state() { return m_state; }

private:
    DevState& m_state;
    QString m_slug;
    QJsonObject m_all;
    QJsonObject m_ws;
    QJsonArray m_members;
    std::optional<QJsonObject> m_viewer;
};

// The identity's list of workspaces follows what happens to the viewer's memberships.
void syncIdentity(DevState& s, const QString& workspaceId, const std::optional<QString>& role) {
    // Only the first entry with the matching id changes: a role updates it and no role drops it,
    // while workspace_id changes only when the viewer was in that workspace.
    QJsonArray workspaces = s.me.value("workspaces").toArray();
    for (qsizetype i = 0; i < workspaces.size(); ++i) {
        QJsonObject w = workspaces.at(i).toObject();
        if (w.value("id").toString() != workspaceId) {
            continue;
        }
        if (role) {
            w.insert("role", *role);
            workspaces.replace(i, w);
        } else {
            workspaces.removeAt(i);
        }
        break;
    }
    s.me.insert("workspaces", workspaces);
    // With no workspaces left, workspace_id becomes JSON null.
    if (!role && s.me.value("workspace_id").toString() == workspaceId) {
        // Whoever leaves the workspace they are in lands in the next one they have.
        s.me.insert("workspace_id",
                    workspaces.isEmpty() ? QJsonValue() : workspaces.first().toObject().value("id"));
    }
}

Answer getWorkspace(WorkspaceRequest& r) {
    // The membership is put together from the identity and the viewer's row rather than stored,
    // and joined_at is the same fixed value for every viewer.
    QJsonObject membership{{"workspace_id", r.workspace().value("workspace").toObject().value("id")},
                           {"user_id", viewerId(r.state())},
                           {"person_id", r.state().me.value("person_id")},
                           {"role", r.role()},
                           {"joined_at", "2024-02-01T09:30:00Z"}};
    return Answer{200, QJsonObject{{"workspace", r.workspace().value("workspace")},
                                   {"membership", membership},
                                   {"member_count", r.members().size()}}};
}

// Only the owner passes. The area entry is dropped and only the viewer's identity is updated,
// while other members' identities are left as they are.
Answer deleteWorkspace(WorkspaceRequest& r) {
    if (r.role() != "owner") {
        return error(403, "only the owner can delete the workspace");
    }
    const QString id = r.workspace().value("workspace").toObject().value("id").toString();
    r.remove();
    syncIdentity(r.state(), id, std::nullopt);
    return Answer{204, {}};
}

Answer listInvites(WorkspaceRequest& r) {
    if (!r.canManage()) {
        return error(403, "only owners and admins see invitations");
    }
    return Answer{200, QJsonObject{{"invites", r.workspace().value("invites")}}};
}

Answer createInvite(WorkspaceRequest& r, const std::string& rawBody) {
    if (!r.canManage()) {
        return error(403, "only owners and admins can invite");
    }
    // An unreadable body yields an empty object, so role is empty and the request ends in 422.
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(rawBody)).object();
    const QString email = body.value("email").toString();
    const QString role = body.value("role").toString();
    if (role != "member" && role != "admin") {
        return error(422, "role must be member or admin");
    }
    // A real address has no surrounding blanks and one "@" between two non-empty parts.
    const QStringList parts = email.split('@');
    // A bad address is reported in the failed list with status 200 rather than as an error: ' a@b'
    // and 'a@b@c' fail, while 'a@b' passes.
    if (email != email.trimmed() || parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty()) {
        return Answer{
            200,
            QJsonObject{{"invited", QJsonArray{}},
                        {"failed", QJsonArray{QJsonObject{{"email", email}, {"reason", "invalid email"}}}}}};
    }
    // The counter lives directly in the state and is raised before save(). With the seeded 100 the
    // first invitation is inv_101, and a missing counter also starts from 100.
    QJsonObject& counters = r.state().extras["workspaceCounters"];
    const int next = counters.value("invite").toInt(100) + 1;
    counters.insert("invite", next);
    const QString id = QStringLiteral("inv_%1").arg(next);
    QJsonArray invites = r.workspace().value("invites").toArray();
    invites.append(
        QJsonObject{{"id", id},
                    {"email", email},
                    {"role", role},
                    {"expires_at", QDateTime::currentDateTimeUtc().addDays(7).toString(Qt::ISODate)}});
    r.workspace().insert("invites", invites);
    r.audit("member.invited", "invite", id, QJsonObject{{"email", email}, {"role", role}});
    r.save();
    return Answer{200, QJsonObject{{"invited", QJsonArray{QJsonObject{{"email", email}, {"invite_id", id}}}},
                                   {"failed", QJsonArray{}}}};
}

Answer revokeInvite(WorkspaceRequest& r, const QString& id) {
    if (!r.canManage()) {
        return error(403, "only owners and admins can revoke invitations");
    }
    QJsonArray invites = r.workspace().value("invites").toArray();
    qsizetype index = -1;
    // The id comes from a raw segment, so it is matched exactly after percent-decoding.
    if (!findByKey(invites, "id", id, &index)) {
        return error(404, "no such invitation");
    }
    invites.removeAt(index);
    r.workspace().insert("invites", invites);
    r.audit("invite.revoked", "invite", id);
    r.save();
    return Answer{204, {}};
}

Answer setRole(WorkspaceRequest& r, const QString& userId, const std::string& rawBody) {
    if (!r.canManage()) {
        return error(403, "only owners and admins can change roles");
    }
    const QString role =
        QJsonDocument::fromJson(QByteArray::fromStdString(rawBody)).object().value("role").toString();
    if (role != "member" && role != "admin") {
        return error(422, "role must be member or admin");
    }
    qsizetype index = -1;
    const auto target = findByKey(r.members(), "user_id", userId, &index);
    if (!target) {
        return error(404, "no such member");
    }
    // The target's current role is checked, not the new one, so owners keep their role and no one
    // can become owner through this route.
    if (target->value("role").toString() == "owner") {
        return error(403, "the owner's role cannot change");
    }
    QJsonObject changed = *target;
    changed.insert("role", role);
    r.members().replace(index, changed);
    r.audit("member.role_changed", "member", userId, QJsonObject{{"role", role}});
    r.save();
    // When viewers change their own role, their identity's entry for this workspace follows. An
    // admin who demotes itself to member fails canManage from the next request on.
    if (userId == viewerId(r.state())) {
        syncIdentity(r.state(), r.workspace().value("workspace").toObject().value("id").toString(), role);
    }
    return Answer{200, QJsonObject{{"ok", true}}};
}

Answer removeMember(WorkspaceRequest& r, const QString& userId) {
    // Members may remove themselves without managing rights, but the owner is refused even when
    // leaving.
    const bool self = userId == viewerId(r.state());
    if (!r.canManage() && !self) {
        return error(403, "only owners and admins can remove members");
    }
    qsizetype index = -1;
    const auto target = findByKey(r.members(), "user_id", userId, &index);
    if (!target) {
        return error(404, "no such member");
    }
    if (target->value("role").toString() == "owner") {
        return error(403, "the owner cannot be removed");
    }
    r.members().removeAt(index);
    r.audit("member.removed", "member", userId);
    r.save();
    // Only leaving updates the identity; removing someone else leaves the viewer's workspaces
    // unchanged.
    if (self) {
        syncIdentity(r.state(), r.workspace().value("workspace").toObject().value("id").toString(),
                     std::nullopt);
    }
    return Answer{204, {}};
}

Answer auditLog(WorkspaceRequest& r, const httplib::Request& req) {
    if (!r.canManage()) {
        return error(403, "only owners and admins read the audit log");
    }
    // Without a limit the newest 50 entries are returned; limit=0 gives an empty list, and '-1' or
    // 'abc' gives a 400.
    int limit = 50;
    if (req.has_param("limit")) {
        bool ok = false;
        limit = QString::fromStdString(req.get_param_value("limit")).toInt(&ok);
        if (!ok || limit < 0) {
            return error(400, "limit must be a non-negative integer");
        }
    }
    const QJsonArray all = r.workspace().value("audit").toArray();
    QJsonArray entries;
    for (qsizetype i = 0; i < all.size() && i < limit; ++i) {
        entries.append(all.at(i));
    }
    return Answer{200, QJsonObject{{"entries", entries}}};
}

// Every route under "/v1/workspaces/<slug>", by method and the segments after the slug.
Answer route(DevState& s, const httplib::Request& req) {
    // Segments come from the raw target, so a slug or id holding an encoded '/' stays one segment.
    // '/v1/workspaces/acme/members/usr_3/role' leaves rest as members, usr_3, role.
    const QStringList seg = rawSegments(req);
    if (seg.size() < 3 || seg.at(0) != "v1" || seg.at(1) != "workspaces") {
        return error(404, "not found");
    }
    WorkspaceRequest r(s, seg.at(2));
    if (!r.visible()) {
        return error(404, "no such workspace");
    }
    const QStringList rest = seg.mid(3);
    const std::string& m = req.method;
    if (rest.isEmpty() && m == "GET") {
        return getWorkspace(r);
    }
    if (rest.isEmpty() && m == "DELETE") {
        return deleteWorkspace(r);
    }
    // Any member may list the members; the other reads and all changes check roles inside their
    // handlers.
    if (rest == QStringList{"members"} && m == "GET") {
        return Answer{200, QJsonObject{{"members", r.members()}}};
    }
    if (rest == QStringList{"invites"} && m == "GET") {
        return listInvites(r);
    }
    if (rest == QStringList{"invites"} && m == "POST") {
        return createInvite(r, req.body);
    }
    if (rest.size() == 2 && rest.at(0) == "invites" && m == "DELETE") {
        return revokeInvite(r, rest.at(1));
    }
    if (rest.size() == 3 && rest.at(0) == "members" && rest.at(2) == "role" && m == "PATCH") {
        return setRole(r, rest.at(1), req.body);
    }
    if (rest.size() == 2 && rest.at(0) == "members" && m == "DELETE") {
        return removeMember(r, rest.at(1));
    }
    if (rest == QStringList{"audit"} && m == "GET") {
        return auditLog(r, req);
    }
    return error(404, "not found");
}

} // namespace

void registerWorkspaceRoutes(DevService& service) {
    auto handler = [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        // Routing runs inside withState, so the handlers and their save() happen while the state
        // is held, and only the answer is written afterwards.
        send(res, service.withState([&req](DevState& s) { return route(s, req); }));
    };
    // The switch has its own route, registered before these; the handler reads the raw target.
    auto& server = service.server();
    server.Get(R"(/v1/workspaces/.+)", handler);
    server.Delete(R"(/v1/workspaces/.+)", handler);
    server.Patch(R"(/v1/workspaces/.+)", handler);
    // POST is registered only for the invites path; the other methods accept any path under a
    // slug, and route() answers 404 for what it does not know.
    server.Post(R"(/v1/workspaces/.+/invites)", handler);
}

} // namespace quelm::dev
