/*
 * Runs the development service from the command line. It parses the options, optionally ties the
 * service to a state file, and seeds the demo data unless kept state was restored. It then listens
 * on localhost and serves until SIGINT or SIGTERM. The exit code is 2 for a bad command line, 1
 * when no port can be bound, and 0 for help or a normal stop.
 */
#include "devservice/AdminFixtures.h"
#include "devservice/DevService.h"
#include "devservice/ServiceOptions.h"

#include <QDateTime>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <variant>

namespace {
// Set only by the signal handler and polled by the main loop, hence sig_atomic_t.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const auto parsed = quelm::dev::ServiceOptions::parse(arguments);
    if (const QString* error = std::get_if<QString>(&parsed)) {
        std::fprintf(stderr, "quelm-devservice: %s\nTry 'quelm-devservice --help'.\n", qPrintable(*error));
        return 2;
    }
    const auto& options = std::get<quelm::dev::ServiceOptions>(parsed);
    if (options.help) {
        std::fputs(qPrintable(quelm::dev::ServiceOptions::usage()), stdout);
        return 0;
    }
    quelm::dev::DevService service;
    bool restored = false;
    if (!options.stateFile.empty()) {
        using Kept = quelm::dev::DevService::KeptState;
        restored = service.keepStateIn(options.stateFile,
                                       options.fresh ? Kept::SignInsAndFreshData : Kept::SignInsAndData,
                                       options.plainUser ? "plain" : "admin");
    }
    service.withState([&](quelm::dev::DevState& s) {
        // The pause is written before the restored check, so the command line replaces any value
        // kept in the state file.
        s.extras["chat"].insert(QStringLiteral("framePauseMs"), options.framePauseMs);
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
        if (options.plainUser) {
            quelm::dev::admin::usePlainUser(s);
        }
    });
    int bound = -1;
    if (options.port == 0 && service.savedPort() > 0) {
        // The same origin as last time keeps the app's stored sign-in for it usable.
        bound = service.start(service.savedPort());
    }
    // If the saved port cannot be bound, start falls back to --port, where 0 picks any free port.
    if (bound <= 0) {
        bound = service.start(options.port);
    }
    if (bound <= 0) {
        // errno is read at once, before other calls can change it.
        const int error = errno;
        std::fprintf(stderr, "quelm-devservice: cannot listen on 127.0.0.1:%d: %s\n", options.port,
                     error == EADDRINUSE ? "the port is already in use (by another development service?); "
                                           "stop it or choose another --port"
                                         : std::strerror(error));
        return 1;
    }
    std::printf("quelm-devservice listening on http://127.0.0.1:%d\n", bound);
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The handler only sets a flag, so the main thread polls it every 100 ms and stops the service
    // itself afterwards.
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    service.stop();
    return 0;
}
