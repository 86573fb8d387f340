/*
 * Turns a parsed profile answer into UserProfile and its parts. Each decode reads only its own
 * keys from the JSONReader it is given. UserProfile::decode passes nested objects to the part
 * decoders through optionalRecord, list and record. Fields read with string, boolean, list or
 * record are the ones the structs hold as plain values; the optional readers fill the
 * std::optional fields, so an absent user, workspace or membership stays nullopt.
 */
#include "stores/workspace/UserProfile.h"

namespace quelm {

ProfileUser ProfileUser::decode(const JSONReader& json) {
    ProfileUser u;
    u.id = json.string(QStringLiteral("id"));
    u.email = json.string(QStringLiteral("email"));
    u.displayName = json.optionalString(QStringLiteral("displayName"));
    u.createdAt = json.optionalString(QStringLiteral("createdAt"));
    u.updatedAt = json.optionalString(QStringLiteral("updatedAt"));
    return u;
}

ProfileMembership ProfileMembership::decode(const JSONReader& json) {
    ProfileMembership m;
    m.workspaceId = json.string(QStringLiteral("workspaceId"));
    m.workspaceSlug = json.string(QStringLiteral("workspaceSlug"));
    m.workspaceName = json.string(QStringLiteral("workspaceName"));
    m.role = json.string(QStringLiteral("role"));
    m.personId = json.optionalString(QStringLiteral("personId"));
    // Three states survive decoding: true, false, or absent when the answer leaves the key out.
    m.onlyOwner = json.optionalBoolean(QStringLiteral("onlyOwner"));
    return m;
}

ProfileWorkspace ProfileWorkspace::decode(const JSONReader& json) {
    ProfileWorkspace w;
    w.id = json.string(QStringLiteral("id"));
    w.slug = json.string(QStringLiteral("slug"));
    w.name = json.string(QStringLiteral("name"));
    return w;
}

ProfileIntegrations ProfileIntegrations::decode(const JSONReader& json) {
    ProfileIntegrations i;
    i.googleConnected = json.boolean(QStringLiteral("googleConnected"));
    return i;
}

UserProfile UserProfile::decode(const JSONReader& json) {
    UserProfile p;
    p.user = json.optionalRecord<ProfileUser>(QStringLiteral("user"));
    // Each element goes through ProfileMembership::decode; currentMembership below is read as a
    // separate object, not as an index into this list.
    p.memberships = json.list<ProfileMembership>(QStringLiteral("memberships"));
    p.currentWorkspace = json.optionalRecord<ProfileWorkspace>(QStringLiteral("currentWorkspace"));
    p.currentMembership = json.optionalRecord<ProfileMembership>(QStringLiteral("currentMembership"));
    // Read with record rather than optionalRecord, so a decoded profile always holds an
    // integrations value.
    p.integrations = json.record<ProfileIntegrations>(QStringLiteral("integrations"));
    return p;
}

} // namespace quelm
