#pragma once

#include <QIcon>
#include <QLocale>

namespace quelm {

// Registers the shell's resources (icons), which a static library does not do by itself.
void initShellResources();

// Loads the translation of the system's language into the application: the shipped one of that
// language, else English; Japanese keeps the texts as written.
void installTranslations(const QLocale& locale);

// The application's icon.
QIcon appIcon();

} // namespace quelm
