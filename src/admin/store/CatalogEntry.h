#pragma once

namespace quelm {

// An entry of the bundle catalogue.
struct CatalogEntry {};

} // namespace quelm
