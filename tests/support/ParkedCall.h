#pragma once

#include "ui/core/Queries.h"

#include <QStringList>

#include <any>
#include <coroutine>
#include <exception>
#include <optional>

namespace velmora::testing {

// One request a test double received and holds. It waits until the test answers or fails it, in any order.
class ParkedCall {
public:
    QString operation;
    QStringList args; // the text arguments, in order
    std::optional<NewTimeEntry> newEntry;
    std::optional<TimeEntryPatch> patch;
    std::optional<double> hours;
    std::optional<QString> description;

    bool isAnswered() const { return m_answered; }

    template <typename T> void answer(T value)
    {
        m_value = std::move(value);
        finish();
    }
    void answer() { finish(); }
    void fail(const QString& message, bool unreachable = false)
    {
        m_error = std::make_exception_ptr(QueryError(message, unreachable));
        finish();
    }

    // Suspends the double's coroutine until the test answers.
    auto operator co_await()
    {
        struct Awaiter {
            ParkedCall& call;
            bool await_ready() const noexcept { return call.m_answered; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { call.m_waiter = waiter; }
            void await_resume() const
            {
                if (call.m_error)
                    std::rethrow_exception(call.m_error);
            }
        };
        return Awaiter{*this};
    }
    template <typename T> T value() const { return std::any_cast<T>(m_value); }

private:
    void finish()
    {
        Q_ASSERT(!m_answered);
        m_answered = true;
        if (const auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    bool m_answered = false;
    std::any m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
};

} // namespace velmora::testing
