#pragma once

#include <QCoreApplication>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <stdexcept>
#include <optional>

namespace quelm::test {

// Runs a coroutine to completion under the test's event loop (tests only: product code
// never waits like this). Rethrows what the task threw.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value = co_await task;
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
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 20000)
{
    bool done = false;
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await task;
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
}

} // namespace quelm::test
