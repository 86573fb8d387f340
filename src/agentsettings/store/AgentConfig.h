#pragma once

namespace quelm {

// The agent's configuration as the service reports it.
struct AgentConfig {};

} // namespace quelm
