#include "media/VideoBackend.h"

#include "core/ModuleFiles.h"

#include <QThreadPool>

#include <cstdio>
#include <mutex>

namespace quelm {

namespace {
const QString kVideoModule = QStringLiteral("quelm_videomodule.so");
} // namespace

void preloadVideoBackend() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (ModuleFiles::find(kVideoModule).isEmpty()) {
            return;
        }
        // Mapping Qt Multimedia and its libraries takes a while; a worker does it, and the GUI
        // thread only makes the module's backend, from libraries already in place.
        QThreadPool::globalInstance()->start([] { ModuleFiles::load(kVideoModule); });
    });
}

VideoBackend* videoBackend() {
    static VideoBackend* const backend = []() -> VideoBackend* {
        QString failure;
        using Entry = VideoBackend* (*)();
        if (const auto entry =
                reinterpret_cast<Entry>(ModuleFiles::entry(kVideoModule, "quelmVideoBackend", &failure))) {
            return entry();
        }
        std::fprintf(stderr, "quelm: videos cannot play: %s\n", qPrintable(failure));
        return nullptr;
    }();
    return backend;
}

} // namespace quelm
