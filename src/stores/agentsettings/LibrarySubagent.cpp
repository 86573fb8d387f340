/*
 * Decodes one library subagent. It reads the same id, name, description and enabled fields a skill
 * has, plus an optional source, model, turn limit, MCP server names, tool names and update time.
 */
#include "stores/agentsettings/LibrarySubagent.h"

namespace quelm {

LibrarySubagent LibrarySubagent::decode(const JSONReader& json) {
    LibrarySubagent s;
    s.id = json.string(QStringLiteral("id"));
    s.name = json.string(QStringLiteral("name"));
    s.description = json.string(QStringLiteral("description"));
    s.enabled = json.boolean(QStringLiteral("enabled"));
    s.source = json.optionalString(QStringLiteral("source"));
    s.model = json.optionalString(QStringLiteral("model"));
    s.maxTurns = json.optionalInteger(QStringLiteral("maxTurns"));
    s.mcpServerNames = json.optionalStringList(QStringLiteral("mcpServerNames"));
    s.tools = json.optionalStringList(QStringLiteral("tools"));
    s.updatedAt = json.optionalString(QStringLiteral("updatedAt"));
    return s;
}

} // namespace quelm
