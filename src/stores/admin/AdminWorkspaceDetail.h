#pragma once

#include "service/json/JSONReader.h"
#include "service/records/WorkspaceInfo.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// A member of a workspace as the console shows it; identified by userId.
struct AdminWorkspaceMemberRow {
    QString userId;
    QString email;
    std::optional<QString> displayName;
    QString role;
    std::optional<QString> joinedAt;

    QString id() const { return userId; }
    static AdminWorkspaceMemberRow decode(const JSONReader& json);
};

// A workspace's token and cost totals.
struct AdminUsageSummary {
    qint64 totalInput = 0;
    qint64 totalOutput = 0;
    qint64 totalCacheCreation = 0;
    qint64 totalCacheRead = 0;
    qint64 totalCalls = 0;
    double totalCostUsd = 0;

    static AdminUsageSummary decode(const JSONReader& json);
};

// The same figures for one source and model.
struct AdminUsageBySource {
    QString source;
    QString model;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    std::optional<qint64> cacheCreationTokens;
    std::optional<qint64> cacheReadTokens;
    double costUsd = 0;
    qint64 calls = 0;

    // source "|" model, joined as they are: nothing is escaped, so two rows can share one.
    QString id() const { return source + QLatin1Char('|') + model; }
    static AdminUsageBySource decode(const JSONReader& json);
};

// The answer of GET "/v1/admin/workspaces/<slug>": one workspace's members and usage.
struct AdminWorkspaceDetail {
    WorkspaceInfo workspace;
    QList<AdminWorkspaceMemberRow> members;
    std::optional<AdminUsageSummary> usageSummary;
    std::optional<QList<AdminUsageBySource>> usageBySource;
    std::optional<qint64> userMessages;
    std::optional<double> cacheSavingsUsd;

    static AdminWorkspaceDetail decode(const JSONReader& json);
};

} // namespace quelm
