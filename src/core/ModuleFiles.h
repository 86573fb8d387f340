#pragma once

#include <QString>

namespace quelm {

// The program's modules (the application, the video player) are files of their own, loaded
// when needed, from below the program's prefix: the build tree has the installed layout.
// The launcher uses this too, so it needs nothing but Qt Core.
class ModuleFiles {
public:
    // The path of module `fileName`, or empty when it is not there.
    static QString find(const QString& fileName);
    // Maps module `fileName` (once; later calls find it mapped) with its symbols bound lazily and
    // kept to itself. False, with the reason in `error`, when it cannot be loaded. Safe on any
    // thread. A module stays mapped for the rest of the program: objects of its classes may live
    // as long as the application object.
    static bool load(const QString& fileName, QString* error = nullptr);
    // The function `name` of module `fileName` (loading it first if need be), or nullptr with the
    // reason in `error`.
    static void* entry(const QString& fileName, const char* name, QString* error = nullptr);
};

} // namespace quelm
