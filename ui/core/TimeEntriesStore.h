#pragma once

#include "DayRow.h"
#include "FailureMessage.h"
#include "Queries.h"
#include "ReconcileTimers.h"
#include "TimeEntriesState.h"
#include "ui/foundation/Clock.h"
#include "ui/foundation/Lifetime.h"
#include "ui/foundation/Store.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The signed-in user's entries of the selected week, the rows not saved yet, the selected week and day and
// a clock that ticks every second while an entry runs. Hours, notes and deletions show at once and are put
// back when the backend refuses; timer changes show when the backend has answered.
class TimeEntriesStore {
public:
    using GetUserId = std::function<std::optional<QString>()>;

    TimeEntriesStore(Queries& queries, GetUserId getUserId, Clock& clock);
    ~TimeEntriesStore();
    TimeEntriesStore(const TimeEntriesStore&) = delete;
    TimeEntriesStore& operator=(const TimeEntriesStore&) = delete;

    const TimeEntriesState& state() const { return m_store.state(); }
    [[nodiscard]] Subscription subscribe(Store<TimeEntriesState>::Listener listener);

    // Never fail.
    QCoro::Task<void> fetchEntries();
    QCoro::Task<void> updateEntry(QString entryId, double hours);
    QCoro::Task<void> refresh();
    // Fail with the QueryError they received, after recording it.
    QCoro::Task<void> createEntry(QString projectId, QString taskId, QString date, double hours,
                                  std::optional<QString> description);
    QCoro::Task<void> updateEntryDescription(QString entryId, std::optional<QString> description);
    QCoro::Task<void> deleteEntry(QString entryId);
    QCoro::Task<void> startTimer(QString entryId);
    QCoro::Task<void> startNewTimer(Project project, Task task, QString date,
                                    std::optional<QString> description);
    QCoro::Task<void> stopTimer();
    QCoro::Task<void> setHours(QString entryId, double hours);

    std::optional<TimeEntry> getRunningEntry() const;

    void addPendingRow(const Project& project, const Task& task, const QString& date);
    void updatePendingRow(const QString& id, const DayRowPatch& patch);
    void removePendingRow(const QString& id);
    // Saves a pending row through createEntry; the row leaves the list once the backend has the entry, and
    // stays as it was when the save fails (which fails as createEntry does).
    QCoro::Task<void> savePendingRow(QString id, double hours, std::optional<QString> description);

    QString dateKeyOfDay(int dayIndex) const;
    QList<TimeEntry> getEntriesForDay(int dayIndex) const;
    QList<DayRow> getRowsForDay(int dayIndex) const;
    double getHoursForDay(int dayIndex) const;
    QDateTime getSelectedDate() const;

    // Navigation starts a load and does not wait for it.
    void nextWeek();
    void prevWeek();
    void goToToday();
    void selectDay(int dayIndex);
    // Whether the selected week has had an answer to a load, entries or a failure.
    bool isWeekAnswered() const;
    // For a change of date while the program runs: a selection that was on the old today moves to the new
    // today, loading its week when that changed; a selection the user moved elsewhere stays.
    void followToday();

    // Whether anyone sees the clock's seconds (the popover is open); at first they are seen. Unseen, the
    // clock moves only when the running total's minute turns, which is all the tray's label and the day
    // totals show, so a hidden program wakes once a minute instead of every second. Seen again, it catches up
    // at once.
    void setSecondsSeen(bool seen);

    // Forgets the signed-in user's time: entries, pending rows, error and clock; answers still on their way
    // are dropped. The selected week and day stay.
    void clearForSignOut();

private:
    // Identifies the signed-in period an action started in; answers from an earlier one are dropped.
    struct Guard {
        Lifetime::Watch alive;
        quint64 session;
    };
    Guard guard() const;
    bool isCurrent(const Guard& guard) const;

    // Records a failure with what was not done and the day it concerns (none: the whole week).
    void recordError(TimeEntriesState& s, const QueryError& failure, FailedAction action,
                     const QString& fallback, std::optional<QString> date);
    void setError(const QueryError& failure, FailedAction action, const QString& fallback,
                  std::optional<QString> date);
    // A success clears a message set before its request began, never one that came later.
    void clearErrorAfterSuccess(quint64 errorsAtStart);
    std::optional<QString> dateOfEntry(const QString& entryId) const;
    void applyTimerRows(const QList<TimerRow>& rows, KeptTimer kept);
    void syncClock();
    void startTicker();
    void tick();
    // Until just after the running total's next whole minute.
    qint64 msUntilNextMinute() const;
    void startFetch();
    void moveWeek(int weeks);
    // When the date has changed since the last look, a selection on the old today moves to the new today;
    // true when that changed the week. Every change of date is reported, for the views' today marks.
    bool catchUpWithToday();

    Queries& m_queries;
    GetUserId m_getUserId;
    Clock& m_clock;
    Store<TimeEntriesState> m_store;
    std::unique_ptr<ClockTimer> m_ticker;
    bool m_secondsSeen = true;
    QDate m_today;
    quint64 m_pendingCounter = 0;
    quint64 m_errorsSet = 0;
    quint64 m_session = 0;
    Lifetime m_lifetime;
};

} // namespace velmora
