#include "core/ModuleFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace quelm {

namespace {
// QLibrary's default binding is already lazy and local: resolving every function a module could
// call up front (thousands of symbolic relocations for the application) is time the first screen
// waits for, and most are never called.
bool loadPath(QLibrary& library, const QString& fileName, QString* error) {
    const QString path = ModuleFiles::find(fileName);
    if (path.isEmpty()) {
        if (error) {
            *error = fileName + QStringLiteral(" was not found");
        }
        return false;
    }
    library.setFileName(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error) {
            *error = library.errorString();
        }
        return false;
    }
    return true;
}
} // namespace

QString ModuleFiles::find(const QString& fileName) {
    // Programs sit one folder below the prefix, installed (bin/) as in the build tree (bin/ for
    // the launcher, tests/ and bench/ for the test programs), and the modules in the same place
    // below it in both.
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" QUELM_MODULE_DIR "/") + fileName;
    return QFileInfo::exists(path) ? path : QString();
}

bool ModuleFiles::load(const QString& fileName, QString* error) {
    QLibrary library;
    return loadPath(library, fileName, error);
}

void* ModuleFiles::entry(const QString& fileName, const char* name, QString* error) {
    QLibrary library;
    if (!loadPath(library, fileName, error)) {
        return nullptr;
    }
    const QFunctionPointer found = library.resolve(name);
    if (!found && error) {
        *error = library.errorString();
    }
    return reinterpret_cast<void*>(found);
}

} // namespace quelm
