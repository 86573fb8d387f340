#pragma once

#include <QCoreApplication>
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
    constexpr bool isVoid = std::is_void_v<T>;
    using Slot = std::conditional_t<isVoid, bool, T>;
    bool done = false;
    std::optional<Slot> value;
    std::exception_ptr error;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (isVoid) {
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
    if constexpr (!isVoid) {
        return std::move(*value);
    }
}

} // namespace quelm::test
