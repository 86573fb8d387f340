#pragma once

#include <QString>

namespace quelm {

// The program's modules (the application, the video player) are files of their own, loaded
// when needed, from below the program's prefix: the build tree has the installed layout.
class ModuleFiles {
public:
    // The path of module `fileName`, or empty when it is not there.
    static QString find(const QString& fileName);
};

} // namespace quelm
