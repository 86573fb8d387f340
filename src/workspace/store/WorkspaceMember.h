#pragma once

namespace quelm {

// A member of a workspace.
struct WorkspaceMember {};

} // namespace quelm
