#pragma once

#include <QIcon>

namespace quelm {

// Registers the shell's resources (icons), which a static library does not do by itself.
void initShellResources();

// The application's icon.
QIcon appIcon();

} // namespace quelm
