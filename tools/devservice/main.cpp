#include "devservice/DevService.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv) {
    int port = 0;
    // A short pause between frames lets the demo show an answer streaming in; tests link the
    // service in-process and keep the default of no pause.
    int framePauseMs = 15;
    std::string stateFile;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frame-pause-ms") == 0 && i + 1 < argc) {
            framePauseMs = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            stateFile = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: quelm-devservice [--port N] [--frame-pause-ms MS] [--state FILE]\n"
                      "  --port N            0 or no port: the port in the state file if it is free,\n"
                      "                      else any free port\n"
                      "  --frame-pause-ms MS pause between streamed chat frames (default 15)\n"
                      "  --state FILE        keep the issued sign-ins and the port in FILE, so a\n"
                      "                      restarted service accepts them");
            return 0;
        }
    }
    quelm::dev::DevService service;
    service.withState([&](quelm::dev::DevState& s) {
        s.extras["chat"].insert(QStringLiteral("framePauseMs"), framePauseMs);
        quelm::dev::addDemoHistory(s, QDateTime::currentDateTime());
    });
    if (!stateFile.empty()) {
        service.keepStateIn(stateFile);
    }
    int bound = -1;
    if (port == 0 && service.savedPort() > 0) {
        // The same origin as last time keeps the app's stored sign-in for it usable.
        bound = service.start(service.savedPort());
    }
    if (bound <= 0) {
        bound = service.start(port);
    }
    if (bound <= 0) {
        const int error = errno;
        std::fprintf(stderr, "quelm-devservice: cannot listen on 127.0.0.1:%d: %s\n", port,
                     error == EADDRINUSE ? "the port is already in use (by another development service?); "
                                           "stop it or choose another --port"
                                         : std::strerror(error));
        return 1;
    }
    std::printf("quelm-devservice listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    service.stop();
    return 0;
}
