#pragma once

#include "devservice/DevService.h"
#include "service/HTTP.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quelm::test {

// Runs a coroutine to completion under the test's event loop (tests only: product code
// never waits like this). Rethrows what the task threw.
template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 20000) {
    constexpr bool kIsVoid = std::is_void_v<T>;
    using Slot = std::conditional_t<kIsVoid, bool, T>;
    bool done = false;
    std::optional<Slot> value;
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (kIsVoid) {
                co_await task;
            } else {
                value = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) {
        throw std::runtime_error("task did not finish in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!kIsVoid) {
        return std::move(*value);
    }
}

// Points the user's data, settings and cache folders at folders of this process's own (outside
// the temp folder, where the app never keeps data), removed when it ends: the same test program
// of several checkouts or CI jobs may run at once under one user. Every test program does it
// before main (PrivateUserFolders.cpp); calling it again points them back there.
inline void usePrivateUserFolders() {
    static const bool parent = QDir().mkpath(QDir::homePath() + QStringLiteral("/.qttest"));
    static QTemporaryDir home(QDir::homePath() + QStringLiteral("/.qttest/run-XXXXXX"));
    Q_UNUSED(parent);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    }
}

// Lets the calls queued so far run. Tasks started with startTask are queued calls, so each one
// queued before has started when this returns.
inline void runQueuedCalls() {
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&] { return reached; })) {
        throw std::runtime_error("the event loop did not get to a queued call");
    }
}

// For checks that something sent no request: once the queued calls have run, sends a request of
// its own through the client's one network manager and waits for the answer. The manager handles
// requests and aborts in the order they were made, so a request made before went out first and is
// in the service's log by then, and an aborted one has closed its connection.
inline void waitForRequestsSent(const dev::DevService& service) {
    runQueuedCalls();
    const QUrl url(QString::fromStdString(service.baseUrl()) + QStringLiteral("/test/fence"));
    (void)runTask(HTTP::send(HTTP::makeRequest(url), QByteArrayLiteral("GET")));
}

} // namespace quelm::test
