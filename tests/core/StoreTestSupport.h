#pragma once

#include "ui/core/Queries.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora::testing {

// How an action ended, observed without blocking: filled in when its task finishes.
struct Outcome {
    bool finished = false;
    std::optional<QString> failure; // the QueryError message it passed on
};

inline QCoro::Task<void> observe(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await task;
    } catch (const QueryError& error) {
        outcome->failure = error.message();
    }
    outcome->finished = true;
}

inline std::shared_ptr<Outcome> run(QCoro::Task<void> task)
{
    auto outcome = std::make_shared<Outcome>();
    [[maybe_unused]] const auto observing = observe(std::move(task), outcome);
    return outcome;
}

} // namespace velmora::testing
