#pragma once

namespace quelm {

// The current workspace with its settings.
struct WorkspaceDetail {};

} // namespace quelm
