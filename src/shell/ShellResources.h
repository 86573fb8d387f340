#pragma once

#include <QIcon>
#include <QLocale>

namespace quelm {

// Registers the shell's resources (icons), which a static library does not do by itself.
void initShellResources();

// Loads the translation of the system's language, when one ships, into the application.
void installTranslations(const QLocale& locale);

// The application's icon.
QIcon appIcon();

} // namespace quelm
