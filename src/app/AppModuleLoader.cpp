#include "app/AppModuleLoader.h"

#include "ui/ModuleFiles.h"

#include <dlfcn.h>

namespace quelm {

AppModuleLoader::AppModuleLoader() {
    const QString path = ModuleFiles::find(QStringLiteral("quelm_app.so"));
    if (path.isEmpty()) {
        m_error = QStringLiteral("quelm_app.so was not found");
        return;
    }
    m_thread = std::thread([this, path = path.toLocal8Bit()] {
        // Lazily bound: resolving every function the program could call up front (about 9,000
        // symbolic relocations) is time the first screen waits for, and most are never called.
        m_handle = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!m_handle) {
            m_error = QString::fromLocal8Bit(dlerror());
        }
    });
}

AppModuleLoader::~AppModuleLoader() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The module stays mapped: objects of its classes may be destroyed as late as the
    // application object.
}

QObject* AppModuleLoader::start(QWidget* frame, QString* error) {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_handle) {
        using Entry = QObject* (*)(QWidget*);
        if (const auto entry = reinterpret_cast<Entry>(dlsym(m_handle, "quelmStartApplication"))) {
            return entry(frame);
        }
        m_error = QString::fromLocal8Bit(dlerror());
    }
    if (error) {
        *error = m_error;
    }
    return nullptr;
}

} // namespace quelm
