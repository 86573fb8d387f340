#pragma once

#include <QUuid>

namespace quelm {

// A new random (version 4) UUID for a message, a part or a branch. Drawn from the process's
// seeded generator rather than the system's: QUuid::createUuid asks the kernel for every id,
// and restoring or opening a long conversation makes thousands of them.
QUuid freshUuid();

} // namespace quelm
