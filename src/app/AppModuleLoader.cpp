#include "app/AppModuleLoader.h"

#include "app/HelperThreadPlacement.h"
#include "ui/ModuleFiles.h"

namespace quelm {

AppModuleLoader::AppModuleLoader(HelperThreadPlacement& placement)
    : m_placement(placement)
    , m_thread(placement.startHelper(
          [this] { m_handle = ModuleFiles::load(QStringLiteral("quelm_app.so"), &m_error); })) {}

AppModuleLoader::~AppModuleLoader() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The module stays mapped: objects of its classes may be destroyed as late as the
    // application object.
}

void AppModuleLoader::waitForLoad() {
    if (m_thread.joinable()) {
        m_placement.lendGuiCpu(m_thread);
        m_thread.join();
    }
}

QObject* AppModuleLoader::start(QWidget* frame, QString* error) {
    waitForLoad();
    if (m_handle) {
        using Entry = QObject* (*)(QWidget*);
        if (const auto entry =
                reinterpret_cast<Entry>(ModuleFiles::entry(m_handle, "quelmStartApplication", &m_error))) {
            return entry(frame);
        }
    }
    if (error) {
        *error = m_error;
    }
    return nullptr;
}

} // namespace quelm
