/*
 * Decodes the detail answer for one workspace: the workspace record, its member rows and its usage
 * figures. AdminWorkspaceDetail::decode builds the nested objects and arrays through JSONReader's
 * record and list helpers, calling the other decoders here for each element. Required values use
 * the plain readers; the usage summary, the per-source breakdown, the message count and the cache
 * savings use optional readers, so a detail can be decoded without any usage data.
 */
#include "stores/admin/AdminWorkspaceDetail.h"

namespace quelm {

AdminWorkspaceMemberRow AdminWorkspaceMemberRow::decode(const JSONReader& json) {
    AdminWorkspaceMemberRow m;
    m.userId = json.string(QStringLiteral("userId"));
    m.email = json.string(QStringLiteral("email"));
    m.displayName = json.optionalString(QStringLiteral("displayName"));
    m.role = json.string(QStringLiteral("role"));
    m.joinedAt = json.optionalString(QStringLiteral("joinedAt"));
    return m;
}

AdminUsageSummary AdminUsageSummary::decode(const JSONReader& json) {
    AdminUsageSummary s;
    s.totalInput = json.integer(QStringLiteral("totalInput"));
    s.totalOutput = json.integer(QStringLiteral("totalOutput"));
    s.totalCacheCreation = json.integer(QStringLiteral("totalCacheCreation"));
    s.totalCacheRead = json.integer(QStringLiteral("totalCacheRead"));
    s.totalCalls = json.integer(QStringLiteral("totalCalls"));
    // The cost is read as a number while every token and call total is read as an integer.
    s.totalCostUsd = json.number(QStringLiteral("totalCostUsd"));
    return s;
}

AdminUsageBySource AdminUsageBySource::decode(const JSONReader& json) {
    AdminUsageBySource u;
    u.source = json.string(QStringLiteral("source"));
    u.model = json.string(QStringLiteral("model"));
    u.inputTokens = json.integer(QStringLiteral("inputTokens"));
    u.outputTokens = json.integer(QStringLiteral("outputTokens"));
    // Cache token counts may be absent for a source, unlike the summary's cache totals, which are
    // read as required.
    u.cacheCreationTokens = json.optionalInteger(QStringLiteral("cacheCreationTokens"));
    u.cacheReadTokens = json.optionalInteger(QStringLiteral("cacheReadTokens"));
    u.costUsd = json.number(QStringLiteral("costUsd"));
    u.calls = json.integer(QStringLiteral("calls"));
    return u;
}

AdminWorkspaceDetail AdminWorkspaceDetail::decode(const JSONReader& json) {
    AdminWorkspaceDetail d;
    // The workspace itself is decoded as WorkspaceInfo, a different record from the AdminWorkspace
    // used in the list.
    d.workspace = json.record<WorkspaceInfo>(QStringLiteral("workspace"));
    d.members = json.list<AdminWorkspaceMemberRow>(QStringLiteral("members"));
    d.usageSummary = json.optionalRecord<AdminUsageSummary>(QStringLiteral("usageSummary"));
    d.usageBySource = json.optionalList<AdminUsageBySource>(QStringLiteral("usageBySource"));
    d.userMessages = json.optionalInteger(QStringLiteral("userMessages"));
    d.cacheSavingsUsd = json.optionalNumber(QStringLiteral("cacheSavingsUsd"));
    return d;
}

} // namespace quelm
