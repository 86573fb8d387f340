#pragma once

namespace quelm {

// One bundle of the marketplace catalogue.
struct MarketplaceItem {};

} // namespace quelm
