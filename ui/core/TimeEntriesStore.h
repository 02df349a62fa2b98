#pragma once

#include "DayRow.h"
#include "FailureMessage.h"
#include "Queries.h"
#include "ReconcileTimers.h"
#include "TimeEntriesSelectors.h"
#include "TimeEntriesState.h"
#include "TimeEntriesTicker.h"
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

    std::optional<TimeEntry> getRunningEntry() const { return velmora::getRunningEntry(state()); }

    void addPendingRow(const Project& project, const Task& task, const QString& date);
    void updatePendingRow(const QString& id, const DayRowPatch& patch);
    void removePendingRow(const QString& id);
    // Saves a pending row through createEntry; the row leaves the list once the backend has the entry, and
    // stays as it was when the save fails (which fails as createEntry does).
    QCoro::Task<void> savePendingRow(QString id, double hours, std::optional<QString> description);

    // Navigation starts a load and does not wait for it.
    void nextWeek();
    void prevWeek();
    void goToToday();
    void selectDay(int dayIndex);
    // For a change of date while the program runs: a selection that was on the old today moves to the new
    // today, loading its week when that changed; a selection the user moved elsewhere stays.
    void followToday();

    // Whether anyone sees the clock's seconds (the popover is open); see TimeEntriesTicker.
    void setSecondsSeen(bool seen) { m_ticker.setSecondsSeen(seen); }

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

    // What one action does around its request; see guarded().
    template <typename T> struct Action {
        // How a failure is told: what was not done, the message when the failure has none, the day it
        // concerns (none: the whole week).
        FailedAction failed;
        QString fallback;
        std::optional<QString> date;
        // Shown at once and put back when the request fails.
        Store<TimeEntriesState>::Patch optimistic = {};
        // The answer's change, made together with clearing an earlier message.
        std::function<void(TimeEntriesState&, T&)> applyAnswer = {};
        // Made with either outcome, in the same change.
        Store<TimeEntriesState>::Patch settle = {};
        // Whether a failure still concerns the state (else it is not recorded); none: always.
        std::function<bool(const TimeEntriesState&)> failureConcerns = {};
        // False for the actions that never fail.
        bool passesFailureOn = true;
    };
    // The one shape of every action: makes the optimistic change, sends the request, and on failure puts the
    // change back, records the message and passes the failure on; on success clears a message set before the
    // request began (never one that came later) and applies the answer. An answer that comes after a
    // sign-out, or after the store is gone, changes nothing and gives nothing.
    template <typename T>
    QCoro::Task<std::optional<T>> guarded(std::function<QCoro::Task<T>()> request, Action<T> action);

    // Records a failure with what was not done and the day it concerns (none: the whole week).
    void recordError(TimeEntriesState& s, const QueryError& failure, FailedAction action,
                     const QString& fallback, std::optional<QString> date);
    // Folds the rows a timer function answered into the entries; true when a timer we showed was not
    // mentioned.
    using TimerFold = std::function<bool(TimeEntriesState&, const QList<TimerRow>&)>;
    static TimerFold keepingTimer(KeptTimer kept);
    // A guarded action whose answer is a timer function's rows: they are folded into the entries, the clock
    // follows, and the backend's view replaces a guess of ours it did not confirm.
    QCoro::Task<void> changeTimers(std::function<QCoro::Task<QList<TimerRow>>()> request,
                                   Action<QList<TimerRow>> action, TimerFold fold);
    void syncClock();
    void startFetch();
    void moveWeek(int weeks);
    // When the date has changed since the last look, a selection on the old today moves to the new today;
    // true when that changed the week. Every change of date is reported, for the views' today marks.
    bool catchUpWithToday();

    Queries& m_queries;
    GetUserId m_getUserId;
    Clock& m_clock;
    Store<TimeEntriesState> m_store;
    TimeEntriesTicker m_ticker;
    QDate m_today;
    quint64 m_pendingCounter = 0;
    quint64 m_errorsSet = 0;
    quint64 m_session = 0;
    Lifetime m_lifetime;
};

} // namespace velmora
