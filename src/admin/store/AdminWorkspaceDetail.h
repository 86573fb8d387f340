#pragma once

namespace quelm {

// One workspace's members with its token usage and cost.
struct AdminWorkspaceDetail {};

} // namespace quelm
