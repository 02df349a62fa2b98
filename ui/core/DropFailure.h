#pragma once

#include "Queries.h"

#include <QCoro/QCoroTask>

namespace velmora {

// Runs an action whose failure the caller does not want: the store has already recorded it in `error`.
inline QCoro::Task<void> dropFailure(QCoro::Task<void> action)
{
    try {
        co_await action;
    } catch (const QueryError&) {
    }
}

// Starts an action from a view and lets it run to its end on its own.
inline void fireAndForget(QCoro::Task<void> action)
{
    [[maybe_unused]] const auto running = dropFailure(std::move(action));
}

} // namespace velmora
