#include "app/FontConfigWarmUp.h"

#include "app/HelperThreadPlacement.h"

#include <QFontDatabase>
#include <QStringList>

#include <dlfcn.h>

namespace quelm {

FontConfigWarmUp::FontConfigWarmUp(HelperThreadPlacement& placement) {
    // Looked up rather than linked: Qt's platform code brings the library in, and where it does
    // not, there is nothing to read ahead.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) {
        m_configurationRead = true;
        return;
    }
    m_thread = placement.startHelper([this, init] {
        init();
        std::unique_lock lock(m_mutex);
        m_configurationRead = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_applicationCreated || m_finishing; });
        if (m_finishing) {
            return;
        }
        lock.unlock();
        // Its functions may be called from any thread; the first fills the database.
        QFontDatabase::families();
    });
}

FontConfigWarmUp::~FontConfigWarmUp() {
    finish();
}

void FontConfigWarmUp::applicationCreated() {
    const std::lock_guard lock(m_mutex);
    m_applicationCreated = true;
    m_changed.notify_all();
}

void FontConfigWarmUp::wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_configurationRead; });
}

void FontConfigWarmUp::finish() {
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace quelm
