/*
 * Serves GET /v1/me/profile by building a profile from the stored /v1/me answer and the agent
 * state's Google integration flag, inside one withState call so both are read under the same lock.
 */
#include "devservice/AgentState.h"
#include "devservice/DevService.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace quelm::dev {

namespace {

// The profile follows the signed-in identity, so a workspace switch shows in it, and reports
// the Google connection the integrations routes hold, so the two screens agree.
QJsonObject profileOf(DevState& state) {
    const QJsonObject& me = state.me;
    // Any missing level of integrations.google.connected reads as false.
    const bool googleConnected = agentState(state)
                                     .value("integrations")
                                     .toObject()
                                     .value("google")
                                     .toObject()
                                     .value("connected")
                                     .toBool();
    const QJsonObject user = me.value("user").toObject();
    const QString currentId = me.value("workspace_id").toString();
    QJsonArray memberships;
    std::optional<QJsonObject> currentWorkspace;
    std::optional<QJsonObject> currentMembership;
    for (const QJsonValue& entry : me.value("workspaces").toArray()) {
        const QJsonObject ws = entry.toObject();
        // Each workspace of the /v1/me answer becomes one membership; only_owner is true exactly
        // when the role is owner.
        const QJsonObject membership{
            {"workspace_id", ws.value("id")},     {"workspace_slug", ws.value("slug")},
            {"workspace_name", ws.value("name")}, {"role", ws.value("role")},
            {"person_id", me.value("person_id")}, {"only_owner", ws.value("role").toString() == "owner"},
        };
        memberships.append(membership);
        // Takes the first workspace whose id matches workspace_id; when none matches,
        // current_workspace and current_membership are left out of the profile altogether rather
        // than set to null.
        if (ws.value("id").toString() == currentId && !currentWorkspace) {
            currentWorkspace =
                QJsonObject{{"id", ws.value("id")}, {"slug", ws.value("slug")}, {"name", ws.value("name")}};
            currentMembership = membership;
        }
    }
    // The user's id comes from me.user_id and display_name from user.name; the two timestamps are
    // fixed texts.
    QJsonObject profile{
        {"user",
         QJsonObject{
             {"id", me.value("user_id")},
             {"email", user.value("email")},
             {"display_name", user.value("name")},
             {"created_at", "2024-02-01T09:30:00Z"},
             {"updated_at", "2025-01-15T12:00:00Z"},
         }},
        {"memberships", memberships},
        {"integrations", QJsonObject{{"google_connected", googleConnected}}},
    };
    if (currentWorkspace) {
        profile.insert("current_workspace", *currentWorkspace);
        profile.insert("current_membership", *currentMembership);
    }
    return profile;
}

} // namespace

void registerProfileRoutes(DevService& service) {
    service.server().Get("/v1/me/profile", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!service.requireAuthorization(req, res)) {
            return;
        }
        // Only building the object holds the lock; serializing and sending happen after it is
        // released.
        const QJsonObject profile = service.withState([](DevState& s) { return profileOf(s); });
        res.set_content(QJsonDocument(profile).toJson(QJsonDocument::Compact).toStdString(),
                        "application/json");
    });
}

} // namespace quelm::dev
