#pragma once

#include <QString>

#include <thread>

class QObject;
class QWidget;

namespace quelm {

class HelperThreadPlacement;

// Loads the application module (everything but the launcher: the screens, the network, the
// keychain, Markdown) on a thread of its own, so that mapping its libraries overlaps with the
// launcher showing the window. Made after the application object: Qt loads its platform
// plugin while that is made, and the dynamic loader does one load at a time.
class AppModuleLoader {
public:
    // The thread stays off the GUI thread's CPU as `placement` says.
    explicit AppModuleLoader(HelperThreadPlacement& placement);
    ~AppModuleLoader();
    AppModuleLoader(const AppModuleLoader&) = delete;
    AppModuleLoader& operator=(const AppModuleLoader&) = delete;

    // On the GUI thread, with nothing else to do: returns once the module has been loaded,
    // the loading thread having the GUI thread's CPU meanwhile.
    void waitForLoad();

    // Waits for the load and starts the application in `frame`: the object to delete before
    // the application object, or nullptr with the reason in `error`.
    QObject* start(QWidget* frame, QString* error);

private:
    HelperThreadPlacement& m_placement;
    // Made before the thread that fills them.
    bool m_loaded = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace quelm
