#pragma once

#include "src/host_command/HostCommandError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora::testing {

// Outcome of one command, so that a rejection can be checked without the coroutine's exception escaping
// the event loop that waits for it.
template <typename T> struct CommandOutcome {
    T value{};
    std::optional<QString> rejection;
};

template <typename T> QCoro::Task<CommandOutcome<T>> captureOutcome(QCoro::Task<T> task)
{
    CommandOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const HostCommandError& e) {
        outcome.rejection = e.text();
    }
    co_return outcome;
}

inline QCoro::Task<CommandOutcome<bool>> captureOutcome(QCoro::Task<void> task)
{
    CommandOutcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (const HostCommandError& e) {
        outcome.rejection = e.text();
    }
    co_return outcome;
}

// Runs the command to its end on the test's event loop.
template <typename T> auto settle(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureOutcome(std::move(task)));
}

} // namespace velmora::testing
