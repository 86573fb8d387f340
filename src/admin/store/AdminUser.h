#pragma once

namespace quelm {

// A user as the administration console lists it.
struct AdminUser {};

} // namespace quelm
