#include "media/VideoBackend.h"

#include "ui/ModuleFiles.h"

#include <QLibrary>
#include <QPluginLoader>
#include <QThreadPool>

#include <cstdio>
#include <mutex>

namespace quelm {

void preloadVideoBackend() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = ModuleFiles::find(QStringLiteral("quelm_videomodule.so"));
        if (path.isEmpty()) {
            return;
        }
        // Mapping Qt Multimedia and its libraries takes a while; a worker does it, and the GUI
        // thread only makes the module's instance, from libraries already in place.
        QThreadPool::globalInstance()->start([path] { QLibrary(path).load(); });
    });
}

VideoBackend* videoBackend() {
    static VideoBackend* const backend = []() -> VideoBackend* {
        const QString path = ModuleFiles::find(QStringLiteral("quelm_videomodule.so"));
        QString failure = QStringLiteral("quelm_videomodule.so was not found");
        if (!path.isEmpty()) {
            QPluginLoader loader(path);
            if (auto* found = qobject_cast<VideoBackend*>(loader.instance())) {
                return found;
            }
            failure = loader.errorString();
        }
        std::fprintf(stderr, "quelm: videos cannot play: %s\n", qPrintable(failure));
        return nullptr;
    }();
    return backend;
}

} // namespace quelm
