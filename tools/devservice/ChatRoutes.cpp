#include "devservice/DevService.h"

namespace quelm::dev {

void registerChatRoutes(DevService&)
{
}

} // namespace quelm::dev
