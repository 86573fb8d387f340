#pragma once

namespace quelm {

// A workspace as the administration console lists it.
struct AdminWorkspace {};

} // namespace quelm
