#pragma once

#include <QString>

namespace quelm {

// The program's modules (the application, the video player) are files of their own, loaded
// when needed: installed below the program's prefix, or in the build tree when it runs from
// there.
class ModuleFiles {
public:
    // The path of module `fileName`, or empty when it is in neither place.
    static QString find(const QString& fileName);
};

} // namespace quelm
