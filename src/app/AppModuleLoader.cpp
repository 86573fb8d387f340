/*
 * Loads the application module on a helper thread started at construction, then joins that thread
 * on demand and calls the module's entry function.
 */
#include "app/AppModuleLoader.h"

#include "app/HelperThreadPlacement.h"
#include "core/ModuleFiles.h"

namespace quelm {

namespace {
const QString kAppModule = QStringLiteral("quelm_app.so");
} // namespace

AppModuleLoader::AppModuleLoader(HelperThreadPlacement& placement)
    : m_placement(placement)
    , m_thread(placement.startHelper(
          [this] { m_loaded = ModuleFiles::load(kAppModule, &m_error); })) {}

AppModuleLoader::~AppModuleLoader() {
    // Joined even if start was never called, so the thread cannot write m_loaded or m_error after
    // they are gone.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // The module stays mapped: objects of its classes may be destroyed as late as the
    // application object.
}

void AppModuleLoader::waitForLoad() {
    if (m_thread.joinable()) {
        m_placement.lendGuiCpu(m_thread);
        // After this join the thread is no longer joinable, so later calls return at once.
        m_thread.join();
    }
}

QObject* AppModuleLoader::start(QWidget* frame, QString* error) {
    waitForLoad();
    if (m_loaded) {
        using Entry = QObject* (*)(QWidget*);
        if (const auto entry =
                reinterpret_cast<Entry>(ModuleFiles::entry(kAppModule, "quelmStartApplication", &m_error))) {
            return entry(frame);
        }
    }
    if (error) {
        *error = m_error;
    }
    return nullptr;
}

} // namespace quelm
