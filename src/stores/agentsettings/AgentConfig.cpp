/*
 * Decodes the agent configuration answer. AgentConfig reads the model and its optional limits, and
 * the optional "tools" array is decoded element by element as AgentConfigTool.
 */
#include "stores/agentsettings/AgentConfig.h"

namespace quelm {

AgentConfigTool AgentConfigTool::decode(const JSONReader& json) {
    AgentConfigTool t;
    t.name = json.string(QStringLiteral("name"));
    t.description = json.string(QStringLiteral("description"));
    return t;
}

AgentConfig AgentConfig::decode(const JSONReader& json) {
    AgentConfig c;
    c.model = json.string(QStringLiteral("model"));
    c.maxTokens = json.optionalInteger(QStringLiteral("maxTokens"));
    c.maxToolRounds = json.optionalInteger(QStringLiteral("maxToolRounds"));
    c.tools = json.optionalList<AgentConfigTool>(QStringLiteral("tools"));
    // toolCount is read on its own, not counted from tools, so the two are never checked against
    // each other.
    c.toolCount = json.optionalInteger(QStringLiteral("toolCount"));
    return c;
}

} // namespace quelm
