#pragma once

#include <thread>

namespace quelm {

class HelperThreadPlacement;

// Reads the system's font configuration (the configuration files and the font caches) on a
// thread of its own from the first line of the program, while the application and its platform
// are being set up: otherwise the first window waits for it, since it cannot lay out text
// before. Nothing happens where the font configuration library is not in use.
class FontConfigWarmUp {
public:
    // The thread stays off the GUI thread's CPU as `placement` says.
    explicit FontConfigWarmUp(HelperThreadPlacement& placement);
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once the configuration has been read, so that the first text laid out finds it
    // rather than reading it a second time beside the thread.
    void wait();

private:
    std::thread m_thread;
};

} // namespace quelm
