#pragma once

namespace quelm {

// One provider's connection status.
struct IntegrationStatus {};

} // namespace quelm
