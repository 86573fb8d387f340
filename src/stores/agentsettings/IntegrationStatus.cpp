/*
 * Decodes one provider's status answer into IntegrationStatus. Only connected is read as a plain
 * boolean. Every other key goes into a std::optional member, so one record can hold the different
 * account, team, workspace and app details of every provider.
 */
#include "stores/agentsettings/IntegrationStatus.h"

namespace quelm {

IntegrationStatus IntegrationStatus::decode(const JSONReader& json) {
    IntegrationStatus s;
    s.connected = json.boolean(QStringLiteral("connected"));
    s.quelmEmail = json.optionalString(QStringLiteral("quelmEmail"));
    s.expiresAt = json.optionalString(QStringLiteral("expiresAt"));
    // expired is an optional boolean, so an absent value stays apart from false, unlike connected.
    s.expired = json.optionalBoolean(QStringLiteral("expired"));
    s.teamId = json.optionalString(QStringLiteral("teamId"));
    s.teamName = json.optionalString(QStringLiteral("teamName"));
    s.workspaceId = json.optionalString(QStringLiteral("workspaceId"));
    s.workspaceName = json.optionalString(QStringLiteral("workspaceName"));
    s.installedAt = json.optionalString(QStringLiteral("installedAt"));
    s.organizationId = json.optionalString(QStringLiteral("organizationId"));
    s.accountLogin = json.optionalString(QStringLiteral("accountLogin"));
    s.accountType = json.optionalString(QStringLiteral("accountType"));
    s.appSlug = json.optionalString(QStringLiteral("appSlug"));
    s.accountName = json.optionalString(QStringLiteral("accountName"));
    s.hubDomain = json.optionalString(QStringLiteral("hubDomain"));
    s.botUserId = json.optionalString(QStringLiteral("botUserId"));
    s.appId = json.optionalString(QStringLiteral("appId"));
    s.username = json.optionalString(QStringLiteral("username"));
    return s;
}

} // namespace quelm
