#include "app/FontConfigWarmUp.h"

#include "app/HelperThreadPlacement.h"

#include <dlfcn.h>

namespace quelm {

FontConfigWarmUp::FontConfigWarmUp(HelperThreadPlacement& placement) {
    // Looked up rather than linked: Qt's platform code brings the library in, and where it does
    // not, there is nothing to read ahead.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (init) {
        m_thread = std::thread([init, &placement] {
            placement.keepOffGuiCpu();
            init();
        });
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    wait();
}

void FontConfigWarmUp::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace quelm
