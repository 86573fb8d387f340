#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quelm {

class HelperThreadPlacement;

// Reads the system's font configuration (the configuration files and the font caches) on a
// thread of its own from the first line of the program, while the application and its platform
// are being set up: otherwise the first window waits for it, since it cannot lay out text
// before. Once the application object exists, the same thread fills Qt's font database from
// that configuration, which the first text laid out would otherwise do on the GUI thread.
// Nothing happens where the font configuration library is not in use.
class FontConfigWarmUp {
public:
    // The thread stays off the GUI thread's CPU as `placement` says.
    explicit FontConfigWarmUp(HelperThreadPlacement& placement);
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // On the GUI thread, once the application object (and with it the platform's font
    // database) exists: the thread may fill Qt's font database from then on. Later calls do
    // nothing.
    void applicationCreated();

    // Returns once the configuration has been read, so that the first text laid out finds it
    // rather than reading it a second time beside the thread. Qt's own font database may still
    // be filling: it has a lock of its own, and the first text waits on that.
    void wait();

    // Returns once the thread has ended; before the application object goes.
    void finish();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_configurationRead = false;
    bool m_applicationCreated = false;
    bool m_finishing = false;
    std::thread m_thread;
};

} // namespace quelm
