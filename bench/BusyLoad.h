#pragma once

// A machine busy with other work, for the benchmarks that must hold beside it: as many
// processes as there are cores, each spinning, for as long as the object lives.

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BusyLoad {
public:
    // processes: how many; 0 for one per core.
    explicit BusyLoad(unsigned processes = 0) {
        const unsigned count = processes > 0 ? processes : std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                // Only spins: nothing of the parent's threads or libraries is touched here.
                volatile unsigned long spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                m_pids.push_back(pid);
            }
        }
    }
    ~BusyLoad() {
        for (const pid_t pid : m_pids) {
            kill(pid, SIGKILL);
        }
        for (const pid_t pid : m_pids) {
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    size_t size() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};
