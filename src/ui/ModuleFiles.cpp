#include "ui/ModuleFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace quelm {

QString ModuleFiles::find(const QString& fileName) {
    const QStringList folders{QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../" QUELM_MODULE_DIR),
                              QStringLiteral(QUELM_BUILD_MODULE_DIR)};
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return QString();
}

} // namespace quelm
