#include "ui/ModuleFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quelm {

QString ModuleFiles::find(const QString& fileName) {
    // Programs sit one folder below the prefix, installed (bin/) as in the build tree (bin/ for
    // the launcher, tests/ and bench/ for the test programs), and the modules in the same place
    // below it in both.
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" QUELM_MODULE_DIR "/") + fileName;
    return QFileInfo::exists(path) ? path : QString();
}

void* ModuleFiles::load(const QString& fileName, QString* error) {
    const QString path = find(fileName);
    if (path.isEmpty()) {
        if (error) {
            *error = fileName + QStringLiteral(" was not found");
        }
        return nullptr;
    }
    // Lazily bound: resolving every function a module could call up front (thousands of
    // symbolic relocations for the application) is time the first screen waits for, and most
    // are never called.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module && error) {
        *error = QString::fromLocal8Bit(dlerror());
    }
    return module;
}

void* ModuleFiles::entry(void* module, const char* name, QString* error) {
    void* found = module ? dlsym(module, name) : nullptr;
    if (!found && error) {
        *error = module ? QString::fromLocal8Bit(dlerror()) : QStringLiteral("no module");
    }
    return found;
}

} // namespace quelm
