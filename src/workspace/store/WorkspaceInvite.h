#pragma once

namespace quelm {

// An open invitation to a workspace.
struct WorkspaceInvite {};

} // namespace quelm
