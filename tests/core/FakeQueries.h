/*
 * Stands in for the Queries data-access API in tests. Each call records its operation name and
 * arguments in a ParkedCall, then suspends its coroutine until the test answers it with a value or
 * fails it. Answering resumes the waiting coroutine inside the answer or fail call itself. The
 * awaited value is read back with std::any_cast, so the test must supply exactly the type that the
 * operation returns. The fake holds every call in calls through shared pointers, and on
 * destruction it fails any call the test left open.
 */
#pragma once

#include "ui/core/Queries.h"

#include <QList>
#include <QStringList>

#include <any>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace velmora::testing {

// One request the fake received. It waits until the test answers or fails it, in any order.
class ParkedCall {
public:
    QString operation;
    QStringList args; // the text arguments, in order
    // Only the operation that takes this kind of argument fills it in; it stays empty for the
    // rest.
    std::optional<NewTimeEntry> newEntry;
    std::optional<TimeEntryPatch> patch;
    std::optional<double> hours;
    std::optional<QString> description;

    bool isAnswered() const { return m_answered; }

    // T must be exactly the operation's return type, because value<T> reads it back with
    // std::any_cast; for example, answer projects with a QList<Project>.
    template <typename T> void answer(T value)
    {
        m_value = std::move(value);
        finish();
    }
    // For deleteTimeEntry, which returns nothing.
    void answer() { finish(); }
    void fail(const QString& message, bool unreachable = false)
    {
        // The error is stored rather than thrown here, and it is rethrown inside the coroutine
        // when it resumes.
        m_error = std::make_exception_ptr(QueryError(message, unreachable));
        finish();
    }

    // Suspends the fake's coroutine until the test answers.
    auto operator co_await()
    {
        struct Awaiter {
            ParkedCall& call;
            // A call that is already answered doesn't suspend at all, so answering before the
            // coroutine awaits works too.
            bool await_ready() const noexcept { return call.m_answered; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { call.m_waiter = waiter; }
            void await_resume() const
            {
                // Turns fail into a QueryError thrown from the co_await in the fake's method.
                if (call.m_error)
                    std::rethrow_exception(call.m_error);
            }
        };
        return Awaiter{*this};
    }
    // Throws std::bad_any_cast if T isn't the stored type, or if the call was answered without a
    // value or was failed.
    template <typename T> T value() const { return std::any_cast<T>(m_value); }

private:
    void finish()
    {
        // Each call can be answered or failed once only.
        Q_ASSERT(!m_answered);
        m_answered = true;
        // Clears the handle before resuming, so it can never be resumed twice. If nothing is
        // waiting yet, a later await_ready sees m_answered instead.
        if (const auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    bool m_answered = false;
    std::any m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
};

// The data-access API as the test drives it: every call is recorded and parked.
class FakeQueries final : public Queries {
public:
    // Every parked call in arrival order, answered ones included. The pointers are shared so that
    // the test and the suspended coroutine both keep the call alive.
    QList<std::shared_ptr<ParkedCall>> calls;

    FakeQueries() = default;
    FakeQueries(const FakeQueries&) = delete;
    FakeQueries& operator=(const FakeQueries&) = delete;
    // Calls the test left unanswered fail, so that no coroutine stays suspended (and leaks) forever.
    ~FakeQueries() override
    {
        // Failing a call resumes its coroutine at once, and code resumed that way can park new
        // calls and append to calls. Looping over a copy keeps the loop off a list that changes
        // under it.
        const auto all = calls;
        for (const auto& call : all)
            if (!call->isAnswered())
                call->fail(QStringLiteral("The test ended before this call was answered"));
    }

    QList<std::shared_ptr<ParkedCall>> callsOf(const QString& operation) const
    {
        QList<std::shared_ptr<ParkedCall>> matching;
        for (const auto& call : calls)
            if (call->operation == operation)
                matching.append(call);
        return matching;
    }
    // Null when nothing has been called yet.
    std::shared_ptr<ParkedCall> last() const { return calls.isEmpty() ? nullptr : calls.last(); }

    QCoro::Task<CurrentUserLookup> currentUser() override
    {
        const auto call = park(QStringLiteral("currentUser"));
        co_await *call;
        co_return call->value<CurrentUserLookup>();
    }
    QCoro::Task<AppSettings> appSettings() override
    {
        const auto call = park(QStringLiteral("appSettings"));
        co_await *call;
        co_return call->value<AppSettings>();
    }
    QCoro::Task<QList<Project>> projects() override
    {
        const auto call = park(QStringLiteral("projects"));
        co_await *call;
        co_return call->value<QList<Project>>();
    }
    QCoro::Task<QList<TimeEntry>> timeEntries(QString userId, QString firstDateKey,
                                              QString lastDateKey) override
    {
        // args holds userId, firstDateKey and lastDateKey, in that order.
        const auto call =
            park(QStringLiteral("timeEntries"), QStringList() << userId << firstDateKey << lastDateKey);
        co_await *call;
        co_return call->value<QList<TimeEntry>>();
    }
    QCoro::Task<TimeEntry> createTimeEntry(NewTimeEntry entry) override
    {
        const auto call = park(QStringLiteral("createTimeEntry"));
        // Set before suspending, so the test can inspect the entry while the call is parked.
        call->newEntry = entry;
        co_await *call;
        co_return call->value<TimeEntry>();
    }
    QCoro::Task<TimeEntry> updateTimeEntry(QString entryId, TimeEntryPatch patch) override
    {
        const auto call = park(QStringLiteral("updateTimeEntry"), QStringList(entryId));
        call->patch = patch;
        co_await *call;
        co_return call->value<TimeEntry>();
    }
    QCoro::Task<void> deleteTimeEntry(QString entryId) override
    {
        const auto call = park(QStringLiteral("deleteTimeEntry"), QStringList(entryId));
        co_await *call;
    }
    QCoro::Task<QList<TimerRow>> startTimer(QString entryId) override
    {
        const auto call = park(QStringLiteral("startTimer"), QStringList(entryId));
        co_await *call;
        co_return call->value<QList<TimerRow>>();
    }
    QCoro::Task<QList<TimerRow>> startNewTimer(QString projectId, QString taskId, QString date,
                                               std::optional<QString> description) override
    {
        // The optional description goes in its own field, outside args.
        const auto call = park(QStringLiteral("startNewTimer"), QStringList() << projectId << taskId << date);
        call->description = description;
        co_await *call;
        co_return call->value<QList<TimerRow>>();
    }
    QCoro::Task<QList<TimerRow>> stopTimer(std::optional<QString> userId) override
    {
        // args is empty when no userId is given, and has one element otherwise.
        const auto call = park(QStringLiteral("stopTimer"), userId ? QStringList(*userId) : QStringList());
        co_await *call;
        co_return call->value<QList<TimerRow>>();
    }
    QCoro::Task<QList<TimerRow>> setRunningHours(QString entryId, double hours) override
    {
        const auto call = park(QStringLiteral("setRunningHours"), QStringList(entryId));
        call->hours = hours;
        co_await *call;
        co_return call->value<QList<TimerRow>>();
    }

private:
    // Appends to calls before returning, so the call is listed before the coroutine suspends on
    // it.
    std::shared_ptr<ParkedCall> park(const QString& operation, const QStringList& args = QStringList())
    {
        auto call = std::make_shared<ParkedCall>();
        call->operation = operation;
        call->args = args;
        calls.append(call);
        return call;
    }
};

} // namespace velmora::testing
