#pragma once

#include "ui/core/Queries.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

namespace velmora::testing {

// Where a started coroutine's result (or QueryError message) lands, so a test can wait for it.
template <typename T> struct OutcomeState {
    bool done = false;
    std::optional<T> value;
    std::optional<QString> failure;
    bool unreachable = false;
};
template <> struct OutcomeState<void> {
    bool done = false;
    std::optional<QString> failure;
    bool unreachable = false;
};

template <typename T>
QCoro::Task<void> driveOutcome(QCoro::Task<T> task, std::shared_ptr<OutcomeState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value = co_await std::move(task);
    } catch (const QueryError& error) {
        state->failure = error.message();
        state->unreachable = error.unreachable();
    }
    state->done = true;
}

// Starts `task` at once and keeps it running; done() turns true when it has finished.
template <typename T> class Outcome {
public:
    explicit Outcome(QCoro::Task<T> task) : m_state(std::make_shared<OutcomeState<T>>())
    {
        m_driver.emplace(driveOutcome<T>(std::move(task), m_state));
    }
    bool done() const { return m_state->done; }
    const OutcomeState<T>& state() const { return *m_state; }
    decltype(auto) value() const { return (*m_state->value); }

private:
    std::shared_ptr<OutcomeState<T>> m_state;
    std::optional<QCoro::Task<void>> m_driver;
};

} // namespace velmora::testing
