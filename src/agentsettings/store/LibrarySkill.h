#pragma once

namespace quelm {

// A skill installed in the agent's library.
struct LibrarySkill {};

} // namespace quelm
