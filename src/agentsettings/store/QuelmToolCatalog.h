#pragma once

namespace quelm {

// The catalogue of the agent's tools.
struct QuelmToolCatalog {};

} // namespace quelm
