#pragma once

#include "service/json/JSONReader.h"

#include <QList>
#include <QString>

#include <optional>

namespace quelm {

// One tool the agent can call; identified by name.
struct AgentConfigTool {
    QString name;
    QString description;

    static AgentConfigTool decode(const JSONReader& json);
    bool operator==(const AgentConfigTool&) const = default;
};

// The agent's effective configuration, the answer of GET "/v1/agent/config".
struct AgentConfig {
    QString model;
    std::optional<qint64> maxTokens;
    std::optional<qint64> maxToolRounds;
    std::optional<QList<AgentConfigTool>> tools;
    std::optional<qint64> toolCount;

    static AgentConfig decode(const JSONReader& json);
    bool operator==(const AgentConfig&) const = default;
};

} // namespace quelm
