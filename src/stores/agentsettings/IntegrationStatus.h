/*
 * Declares the status record for one integration provider: a connected flag plus optional strings
 * for account, team, workspace and app details. The defaulted equality compares every field.
 */
#pragma once

#include "service/json/JSONReader.h"

#include <QString>

#include <optional>

namespace quelm {

// One provider's connection status, the answer of GET "/v1/integrations/{provider}/status".
struct IntegrationStatus {
    // Defaults to false, so a default-built status reads as not connected.
    bool connected = false;
    std::optional<QString> quelmEmail;
    std::optional<QString> expiresAt;
    std::optional<bool> expired;
    std::optional<QString> teamId;
    std::optional<QString> teamName;
    std::optional<QString> workspaceId;
    std::optional<QString> workspaceName;
    std::optional<QString> installedAt;
    std::optional<QString> organizationId;
    std::optional<QString> accountLogin;
    std::optional<QString> accountType;
    std::optional<QString> appSlug;
    std::optional<QString> accountName;
    std::optional<QString> hubDomain;
    std::optional<QString> botUserId;
    std::optional<QString> appId;
    std::optional<QString> username;

    static IntegrationStatus decode(const JSONReader& json);
    bool operator==(const IntegrationStatus&) const = default;
};

} // namespace quelm
