#pragma once

#include <QString>

namespace quelm {

// The program's modules (the application, the video player) are files of their own, loaded
// when needed, from below the program's prefix: the build tree has the installed layout.
class ModuleFiles {
public:
    // The path of module `fileName`, or empty when it is not there.
    static QString find(const QString& fileName);
    // Maps module `fileName` (once; later calls give the same handle) with its symbols bound
    // lazily and kept to itself. Nullptr, with the reason in `error`, when it cannot be
    // loaded. Safe on any thread. A module stays mapped for the rest of the program: objects of
    // its classes may live as long as the application object.
    static void* load(const QString& fileName, QString* error = nullptr);
    // The module's function `name`, or nullptr with the reason in `error`.
    static void* entry(void* module, const char* name, QString* error = nullptr);
};

} // namespace quelm
