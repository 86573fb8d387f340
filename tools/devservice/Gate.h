#pragma once

#include <condition_variable>
#include <mutex>

namespace quelm::dev {

// A point where the service holds an answer (or a chunk of one) until a test lets it go on.
// The service's worker threads wait here; the test, on its own thread, watches how many have
// arrived and releases them. Put it in a ScriptedResponse (`gate`, `chunkGate`) or in
// DevState::chatFrameGate. Stopping the service or clearing its scripts lets every held
// answer go, so a test that fails while holding one never hangs the service.
class Gate {
public:
    // Lets `count` more arrivals pass: those waiting first, then the next ones at once.
    void release(int count = 1);
    // Lets every arrival pass, now and from then on.
    void open();
    // How many arrivals there have been: those that passed and those waiting.
    int arrivals() const;
    // How many arrivals are waiting now.
    int waiting() const;

    // Used by the service: waits until a release lets this arrival pass (true) or the gate is
    // abandoned (false).
    bool pass();
    // Used by the service when it stops: every arrival, waiting or later, passes with false.
    void abandon();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_permits = 0;
    int m_arrivals = 0;
    int m_waiting = 0;
    bool m_open = false;
    bool m_abandoned = false;
};

} // namespace quelm::dev
