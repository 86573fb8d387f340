// Start-up cost of quelm against a bare Qt window of the same size: both programs are started
// one after the other (bare, quelm, bare, quelm, …) and timed from the start of the process to
// the state trace's "painted" lines, with the peak resident memory of each process.
//
//   build/bench/startup_time [--runs N] [--app PATH] [--trace] [--signed-in | --signed-out]
//                         offscreen (QT_QPA_PLATFORM when set); --app: another quelm binary, e.g. an
//                         older build; --trace: every line the app prints, with its time since exec,
//                         to standard error; --signed-in / --signed-out: only the signed-in / signed-out starts
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/startup_time
//
// It runs in a private D-Bus session with a throw-away keyring (it restarts itself through
// tests/support/with-secret-service) and serves the app from the development service in-process.
// Reported: exec → first window painted as a multiple of the bare window; exec → sign-in screen
// painted and the peak memory there as multiples of the reference sign-in window (Qt Widgets
// alone, the same picture, texts and button: build/bench/reference_signin) and, for comparison
// with earlier rounds, of the bare window; and a signed-in start whose last conversation has
// 1,000 messages as a multiple of one with none, split at the sign-in's completion (the token
// refresh and the keychain come before it, building and painting the chat after it) as the
// extra milliseconds of the 1,000-message start. Signed out, the three programs are started in
// turn (bare, quelm, reference, …).
// Multiples are medians of the pairs' ratios, so a machine that slows down over the run shifts
// both sides of a pair alike.

#include "ChatBenchSupport.h"

#include "service/auth/AuthClient.h"
#include "service/auth/Keychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Environment = std::map<std::string, std::string>;

struct Run {
    std::vector<double> marksMs; // one per awaited line, from the start of the process
    double peakMiB = 0;
    double cpuMs = 0; // user + system, up to the last line (the process ends right after it)
};

bool traceLines = false;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Environment currentEnvironment() {
    Environment env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    return env;
}

// Starts `argv` with `env`, waits for each of `marks` in turn (a line of its standard output
// starting with it), then (after `beforeEnd`) ends the process. nullopt when a line did not come
// within a minute.
std::optional<Run> launch(const std::vector<std::string>& argv, const Environment& env,
                          const std::vector<std::string>& marks, const std::string& errorLog,
                          const std::function<void()>& beforeEnd = {}) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : env) {
        envStrings.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& s : envStrings) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) {
        argp.push_back(s.data());
    }
    argp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
        }
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    std::string buffer;
    bool failed = pid < 0;
    while (!failed && run.marksMs.size() < marks.size()) {
        pollfd fd{out[0], POLLIN, 0};
        const int ready = poll(&fd, 1, 60000);
        if (ready <= 0) {
            failed = !(ready < 0 && errno == EINTR);
            continue;
        }
        char chunk[4096];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0) {
            failed = true;
            break;
        }
        buffer.append(chunk, size_t(n));
        for (auto nl = buffer.find('\n'); nl != std::string::npos; nl = buffer.find('\n')) {
            const std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            // One line may stand for several marks: the first paint can be the sign-in screen.
            const double at = msSince(start);
            if (traceLines) {
                std::fprintf(stderr, "%7.1f %s\n", at, line.c_str());
            }
            while (run.marksMs.size() < marks.size() && line.rfind(marks[run.marksMs.size()], 0) == 0) {
                run.marksMs.push_back(at);
            }
        }
    }
    if (!failed && beforeEnd) {
        beforeEnd();
    }
    close(out[0]);
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        run.peakMiB = usage.ru_maxrss / 1024.0;
        const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    if (failed) {
        std::fprintf(stderr, "startup_time: %s did not print \"%s\" (stderr in %s)\n", argv[0].c_str(),
                     marks[run.marksMs.size()].c_str(), errorLog.c_str());
        return std::nullopt;
    }
    return run;
}

// A user's folders: settings, data (the conversation cache), cache and runtime.
Environment homeEnvironment(const Environment& base, const QString& home) {
    Environment env = base;
    const auto set = [&](const char* name, const QString& path) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env[name] = path.toStdString();
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", home + "/config");
    set("XDG_DATA_HOME", home + "/data");
    set("XDG_CACHE_HOME", home + "/cache");
    set("XDG_RUNTIME_DIR", home + "/run");
    set("TMPDIR", home + "/tmp");
    return env;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<double> a, b;
    void add(double x, double y) {
        a.push_back(x);
        b.push_back(y);
    }
    double ratio() const {
        std::vector<double> r;
        for (size_t i = 0; i < a.size(); ++i) {
            r.push_back(b[i] / a[i]);
        }
        return median(r);
    }
};

void report(const char* what, const char* unit, const Series& s, const char* nameA, const char* nameB,
            double goal) {
    const double ratio = s.ratio();
    std::printf("%-40s %s %8.1f %s  %s %8.1f %s  ratio %.2fx  (goal <= %.2fx%s)\n", what, nameA, median(s.a),
                unit, nameB, median(s.b), unit, ratio, goal, ratio <= goal ? "" : ", missed");
}

// The second side's extra over the first, as the median of the pairs' differences.
void reportExtra(const char* what, const Series& s, const char* nameA, const char* nameB) {
    std::vector<double> extra;
    for (size_t i = 0; i < s.a.size(); ++i) {
        extra.push_back(s.b[i] - s.a[i]);
    }
    std::printf("%-40s %s %8.1f ms   %s %8.1f ms   extra %+.1f ms\n", what, nameA, median(s.a), nameB,
                median(s.b), median(extra));
}

// Stores a refresh token in the keychain the way a sign-in does, so the app starts signed in.
bool storeRefreshToken(const QString& token) {
    bool ok = false;
    QEventLoop loop;
    auto save = [&]() -> QCoro::Task<void> {
        try {
            quelm::Keychain keychain;
            co_await keychain.save(quelm::AuthClient::refreshTokenAccount(), token);
            ok = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "startup_time: keychain: %s\n", e.what());
        }
        loop.quit();
    };
    auto task = save();
    if (!ok) {
        loop.exec();
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string appBinary = QUELM_APP_BINARY;
    bool measureSignedOut = true;
    bool measureSignedIn = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            traceLines = true;
        } else if (std::strcmp(argv[i], "--signed-in") == 0) {
            measureSignedOut = false;
        } else if (std::strcmp(argv[i], "--signed-out") == 0) {
            measureSignedIn = false;
        } else if (i + 1 == argc) {
            break;
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--app") == 0) {
            appBinary = argv[++i];
        }
    }
    if (!std::getenv("QUELM_SECRET_SESSION_DIR")) {
        // Into a private D-Bus session with a keyring of its own; the user's is never touched.
        std::vector<char*> args{const_cast<char*>("bash"), const_cast<char*>(QUELM_SECRET_SERVICE),
                                const_cast<char*>("/proc/self/exe")};
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        args[2] = self.data();
        for (int i = 1; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("bash", args.data());
        std::perror("startup_time: bash");
        return 1;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QTemporaryDir root;
    const QString signedInHome = root.filePath("signed-in");
    // The token is stored from here: these settings are the signed-in users'.
    setenv("XDG_CONFIG_HOME", (signedInHome + "/config").toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("quelm");
    QCoreApplication::setApplicationName("quelm");

    quelm::dev::DevService service;
    service.start(0);
    Environment base = currentEnvironment();
    base["QUELM_API_BASE_URL"] = service.baseUrl();
    // Here too: the keychain account of the token may depend on the service it is for.
    qputenv("QUELM_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
    base["QUELM_TRACE_STATE"] = "1";
    const std::string errorLog = root.filePath("stderr.log").toStdString();
    const std::vector<std::string> quelm{appBinary};
    const std::vector<std::string> bare{QUELM_BARE_WINDOW};
    const std::vector<std::string> reference{QUELM_REFERENCE_SIGNIN};
    std::printf("platform %s, %d runs of each, medians\n", std::getenv("QT_QPA_PLATFORM"), runs);

    // Not signed in: the first window is the launcher's frame, then the sign-in screen. A first
    // start goes before the measured ones, as for every case here.
    if (measureSignedOut) {
        const Environment env = homeEnvironment(base, root.filePath("signed-out"));
        const std::vector<std::string> marks{"[StateTrace] main painted ", "[StateTrace] main painted login"};
        if (!launch(quelm, env, marks, errorLog) || !launch(bare, env, {"painted"}, errorLog) ||
            !launch(reference, env, {"painted"}, errorLog)) {
            return 1;
        }
        Series firstWindow, signIn, memory, cpu, refSignIn, refMemory, refCpu;
        for (int i = 0; i < runs; ++i) {
            const auto a = launch(bare, env, {"painted"}, errorLog);
            const auto b = launch(quelm, env, marks, errorLog);
            const auto c = launch(reference, env, {"painted"}, errorLog);
            if (!a || !b || !c) {
                return 1;
            }
            firstWindow.add(a->marksMs[0], b->marksMs[0]);
            signIn.add(a->marksMs[0], b->marksMs[1]);
            memory.add(a->peakMiB, b->peakMiB);
            cpu.add(a->cpuMs, b->cpuMs);
            refSignIn.add(c->marksMs[0], b->marksMs[1]);
            refMemory.add(c->peakMiB, b->peakMiB);
            refCpu.add(c->cpuMs, b->cpuMs);
        }
        report("exec -> first window painted", "ms ", firstWindow, "bare", "quelm", 1.1);
        report("exec -> sign-in screen painted", "ms ", refSignIn, "ref ", "quelm", 1.2);
        report("peak RSS at the sign-in screen", "MiB", refMemory, "ref ", "quelm", 1.15);
        // Less sensitive than wall-clock time to other work on the machine.
        report("CPU time to the sign-in screen", "ms ", refCpu, "ref ", "quelm", 1.2);
        std::printf("against the bare window:\n");
        report("exec -> sign-in screen painted", "ms ", signIn, "bare", "quelm", 1.3);
        report("peak RSS at the sign-in screen", "MiB", memory, "bare", "quelm", 1.3);
        report("CPU time to the sign-in screen", "ms ", cpu, "bare", "quelm", 1.3);
    }

    // Signed in, the last conversation empty or 1,000 messages long.
    if (measureSignedIn) {
        const QString conversation = QStringLiteral("c0ffee00-1000-4000-8000-000000001000");
        quelm::bench::addConversation(service, conversation, 1000);
        if (!storeRefreshToken(QString::fromStdString(service.issueTokens().second))) {
            return 1;
        }
        const Environment empty = homeEnvironment(base, signedInHome);
        Environment full = empty;
        full["XDG_DATA_HOME"] = (signedInHome + "/data-1000").toStdString();
        const std::string signedIn = "[StateTrace] authStatus loggedIn";
        const std::vector<std::string> emptyMarks{signedIn, "[StateTrace] main painted shell messages 0"};
        const std::vector<std::string> fullMarks{signedIn, "[StateTrace] main painted shell messages 1000"};
        // The first start opens the conversation, which leaves it in the cache for the next.
        std::vector<std::string> open = quelm;
        open.push_back("quelm://chat/" + conversation.toStdString());
        const QString cache = signedInHome + "/data-1000/quelm/quelm/last-conversation.json";
        const auto waitForCache = [&] {
            // Written atomically: there is a file once it is complete.
            for (int i = 0; i < 600 && !QFileInfo::exists(cache); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        };
        if (!launch(open, full, fullMarks, errorLog, waitForCache) || !QFileInfo::exists(cache) ||
            !launch(quelm, empty, emptyMarks, errorLog)) {
            std::fprintf(stderr, "startup_time: no conversation cache at %s\n", qPrintable(cache));
            return 1;
        }
        Series start, beforeSignIn, afterSignIn, memory, cpu;
        for (int i = 0; i < runs; ++i) {
            const auto a = launch(quelm, empty, emptyMarks, errorLog);
            const auto b = launch(quelm, full, fullMarks, errorLog);
            if (!a || !b) {
                return 1;
            }
            start.add(a->marksMs[1], b->marksMs[1]);
            beforeSignIn.add(a->marksMs[0], b->marksMs[0]);
            afterSignIn.add(a->marksMs[1] - a->marksMs[0], b->marksMs[1] - b->marksMs[0]);
            memory.add(a->peakMiB, b->peakMiB);
            cpu.add(a->cpuMs, b->cpuMs);
        }
        report("signed-in start -> chat painted", "ms ", start, "none", "1,000", 1.1);
        reportExtra("  exec -> signed in", beforeSignIn, "none", "1,000");
        reportExtra("  signed in -> chat painted", afterSignIn, "none", "1,000");
        report("CPU time to the chat", "ms ", cpu, "none", "1,000", 1.1);
        std::printf("%-40s none %8.1f MiB  1,000 %8.1f MiB\n", "peak RSS signed in", median(memory.a),
                    median(memory.b));
    }
    service.stop();
    return 0;
}
