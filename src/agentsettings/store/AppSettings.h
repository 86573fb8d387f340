#pragma once

namespace quelm {

// The user's model settings.
struct AppSettings {};

} // namespace quelm
