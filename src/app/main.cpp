// The launcher: the least that shows the main window, so that it appears at once; the
// application itself is a module loaded meanwhile (see AppModuleLoader), which fills the
// window once it has been painted.

#include "app/AllocatorPolicy.h"
#include "app/AppModuleLoader.h"
#include "app/FontConfigWarmUp.h"
#include "app/HelperThreadPlacement.h"
#include "app/LaunchFrame.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether an instance listens on the single-instance socket. A socket file alone may be left
// over from an instance that did not end cleanly.
bool instanceListens(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool listens =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 || errno == EAGAIN;
    close(fd);
    return listens;
}

} // namespace

int main(int argc, char** argv) {
    quelm::AllocatorPolicy::keepLargeBlocksReturnable();
    quelm::HelperThreadPlacement placement;
    quelm::FontConfigWarmUp fonts(placement);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quelm"));
    QApplication::setApplicationName(QStringLiteral("quelm"));
    QApplication::setApplicationDisplayName(QStringLiteral("quelm"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quelm"));
    // Under a display server the GUI thread waits for the server's replies before its first
    // paint, and a helper on its CPU runs in those waits: kept off it there, the window came no
    // sooner. Drawing without one (offscreen, a frame buffer), the GUI thread never waits. There
    // the font thread fills Qt's font database beside the window's first paint; under a display
    // server, where it shares the CPUs with that paint, once the window has been painted.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        placement.release();
    } else {
        fonts.applicationCreated();
    }

    quelm::AppModuleLoader module(placement);
    quelm::LaunchFrame frame;
    std::unique_ptr<QObject> application;
    const auto startApplication = [&] {
        placement.release();
        fonts.applicationCreated();
        // The GUI thread waits for both helpers now; the module's may have its CPU.
        module.waitForLoad();
        fonts.wait();
        QString error;
        application.reset(module.start(&frame, &error));
        if (!application) {
            std::fprintf(stderr, "quelm: cannot start: %s\n", qPrintable(error));
            QCoreApplication::exit(1);
        }
    };
    // With another instance listening this start most likely hands its links over and ends: no
    // window then, unless the application decides to show one.
    if (instanceListens(quelm::SingleInstance::defaultServerName())) {
        // Inside the event loop, so that a failure can end it.
        QTimer::singleShot(0, &app, startApplication);
    } else {
        frame.setOnFirstPaint(startApplication);
        frame.show();
    }
    const int code = app.exec();
    application.reset();
    // The font thread may still be in Qt's font database, which goes with the application object.
    fonts.finish();
    return code;
}
