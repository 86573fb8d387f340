/*
 * Declares the records the profile answer decodes into, each with a static decode defined in
 * UserProfile.cpp. UserProfile gathers an optional user, the memberships, the optional current
 * workspace and membership, and the integration flags.
 */
#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

struct ProfileUser {
    QString id;
    QString email;
    // Kept as the service's text; none of these three strings is parsed into a date.
    std::optional<QString> displayName;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static ProfileUser decode(const JSONReader& json);
};

// One workspace the user belongs to; identified by workspaceId.
struct ProfileMembership {
    QString workspaceId;
    QString workspaceSlug;
    QString workspaceName;
    QString role;
    std::optional<QString> personId;
    std::optional<bool> onlyOwner;

    // A membership is keyed by its workspace, so lookups by id() find it by workspaceId.
    QString id() const { return workspaceId; }
    static ProfileMembership decode(const JSONReader& json);
};

struct ProfileWorkspace {
    QString id;
    QString slug;
    QString name;

    static ProfileWorkspace decode(const JSONReader& json);
};

struct ProfileIntegrations {
    // False only for a value built without decode, since decode reads the key as a required
    // boolean.
    bool googleConnected = false;

    static ProfileIntegrations decode(const JSONReader& json);
};

// The answer of GET "/v1/me/profile".
struct UserProfile {
    std::optional<ProfileUser> user;
    QList<ProfileMembership> memberships;
    std::optional<ProfileWorkspace> currentWorkspace;
    std::optional<ProfileMembership> currentMembership;
    ProfileIntegrations integrations;

    static UserProfile decode(const JSONReader& json);
};

} // namespace quelm
