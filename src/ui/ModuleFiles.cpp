#include "ui/ModuleFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quelm {

QString ModuleFiles::find(const QString& fileName) {
    // Programs sit one folder below the prefix, installed (bin/) as in the build tree (bin/ for
    // the launcher, tests/ and bench/ for the test programs), and the modules in the same place
    // below it in both.
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" QUELM_MODULE_DIR "/") + fileName;
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace quelm
