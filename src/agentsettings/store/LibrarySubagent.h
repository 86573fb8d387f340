#pragma once

namespace quelm {

// A subagent installed in the agent's library.
struct LibrarySubagent {};

} // namespace quelm
