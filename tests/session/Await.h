#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace velmora::testing {

namespace detail {
template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> capture(QCoro::Task<T> task)
{
    try {
        co_return std::pair<std::optional<T>, std::exception_ptr>(co_await std::move(task), nullptr);
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>(std::nullopt, std::current_exception());
    }
}
// Wrapped: a task cannot carry a bare exception_ptr as its value.
struct Failure {
    std::exception_ptr exception;
};
inline QCoro::Task<Failure> captureVoid(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
        co_return Failure{};
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
}
} // namespace detail

// Runs the task to its end in a nested event loop and passes its exception on (QCoro's waitFor would wait
// forever on a task that throws).
template <typename T> T await(QCoro::Task<T>&& task)
{
    auto [value, failure] = QCoro::waitFor(detail::capture(std::move(task)));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void await(QCoro::Task<void>&& task)
{
    if (const auto failure = QCoro::waitFor(detail::captureVoid(std::move(task))); failure.exception)
        std::rethrow_exception(failure.exception);
}

} // namespace velmora::testing
