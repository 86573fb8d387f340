#include "devservice/AdminFixtures.h"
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
    // The demo signs in as the service's administrator; "plain" signs in as a member whom the
    // administration console refuses.
    bool plainUser = false;
    // The demo keeps what the user changed (renamed or deleted chats, members, the model) in the
    // state file; --fresh starts again from the demo's data.
    bool fresh = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frame-pause-ms") == 0 && i + 1 < argc) {
            framePauseMs = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            stateFile = argv[++i];
        } else if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) {
            plainUser = std::strcmp(argv[++i], "plain") == 0;
        } else if (std::strcmp(argv[i], "--fresh") == 0) {
            fresh = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: quelm-devservice [--port N] [--frame-pause-ms MS] [--state FILE] [--fresh] "
                      "[--user admin|plain]\n"
                      "  --port N            0 or no port: the port in the state file if it is free,\n"
                      "                      else any free port\n"
                      "  --frame-pause-ms MS pause between streamed chat frames (default 15)\n"
                      "  --state FILE        keep the issued sign-ins, the port and the demo's data\n"
                      "                      in FILE, so a restarted service accepts the sign-ins\n"
                      "                      and shows what was changed in the demo\n"
                      "  --fresh             start from the demo's data, not what FILE kept\n"
                      "  --user admin|plain  who signs in: the administrator (default) or a plain member");
            return 0;
        }
    }
    quelm::dev::DevService service;
    bool restored = false;
    if (!stateFile.empty()) {
        using Kept = quelm::dev::DevService::KeptState;
        restored = service.keepStateIn(stateFile, fresh ? Kept::SignInsAndFreshData : Kept::SignInsAndData,
                                       plainUser ? "plain" : "admin");
    }
    service.withState([&](quelm::dev::DevState& s) {
        s.extras["chat"].insert(QStringLiteral("framePauseMs"), framePauseMs);
        if (restored) {
            return;
        }
        quelm::dev::addDemoHistory(s, QDateTime::currentDateTime());
        // The history belongs to the first workspace; a switch shows the second one's own list.
        for (quelm::dev::DevConversation& c : s.conversations) {
            if (!c.workspaceId) {
                c.workspaceId = QStringLiteral("ws_1");
            }
        }
        if (plainUser) {
            quelm::dev::admin::usePlainUser(s);
        }
    });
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
