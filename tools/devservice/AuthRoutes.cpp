#include "devservice/DevService.h"

namespace quelm::dev {

void registerAuthRoutes(DevService&)
{
}

} // namespace quelm::dev
