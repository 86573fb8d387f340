#include "media/VideoBackend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <mutex>

namespace quelm {

namespace {

// Installed below the program's prefix; when run from the build tree, from there.
QString modulePath() {
    const QStringList folders{QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../" QUELM_MODULE_DIR),
                              QStringLiteral(QUELM_BUILD_MODULE_DIR)};
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/quelm_videomodule.so");
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return QString();
}

} // namespace

void preloadVideoBackend() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = modulePath();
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
        const QString path = modulePath();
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
