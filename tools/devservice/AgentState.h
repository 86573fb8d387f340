#pragma once

#include "devservice/DevState.h"

#include <QJsonObject>

namespace quelm::dev {

// The agent settings, integrations and marketplace as the service holds them, kept in
// DevState::extras["agent"] (snake_case keys, as the service sends them):
//   "config"            the answer of GET /v1/agent/config
//   "settings"          {"provider", "codex_model"} of the user (either may be missing)
//   "workspace_models"  workspace slug → the claude engine's model of that workspace
//   "skills", "subagents" the library, in the order listed
//   "tools"             the answer of GET /v1/quelm/tools
//   "integrations"      provider → status object; a provider without one answers 404
//   "catalog"           the marketplace entries, "installed" present on installed bundles
// The fixtures are filled in on first use, so a test may replace any key before a request.
QJsonObject& agentState(DevState& state);

// The demo's agent settings: a dozen skills and subagents, the tool catalogue, the ten
// providers with mixed statuses and a bundle catalogue with some bundles installed.
QJsonObject agentFixtures();

} // namespace quelm::dev
