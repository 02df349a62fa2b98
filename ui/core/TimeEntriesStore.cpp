/*
 * Keeps the time-entries state in a Store and changes it for user actions, week loads and timer
 * requests. Every backend call runs through guarded(), which makes an optional optimistic change
 * and awaits the request. On failure it rolls the entries back and records a message; on success
 * it applies the answer and clears an older message. A Guard made of a lifetime watch and a
 * session number drops answers that arrive after sign-out or destruction. Timer calls go through
 * changeTimers, which folds the returned rows into the entries, starts or stops the ticker, and
 * reloads when a shown timer went unmentioned. Navigation changes the selection and then starts a
 * load without awaiting it.
 */
#include "TimeEntriesStore.h"

#include "Durations.h"
#include "TimerRowEntry.h"

#include <QObject>

#include <algorithm>

namespace velmora {
namespace {

// Fallback texts handed to failureMessage for a failure that brings no message of its own.
const QString kFetchFailed = QStringLiteral("Failed to fetch entries");
const QString kCreateFailed = QStringLiteral("Failed to create entry");
const QString kUpdateFailed = QStringLiteral("Failed to update entry");
const QString kNoteFailed = QStringLiteral("The note was not saved.");
const QString kDeleteFailed = QStringLiteral("Could not delete that entry");
const QString kStartFailed = QStringLiteral("Failed to start the timer");
const QString kStopFailed = QStringLiteral("Failed to stop the timer");
const QString kSetRunningHoursFailed = QStringLiteral("Failed to update the timer");

// The starting selection is the local week holding nowMs and that day within it.
TimeEntriesState initialState(qint64 nowMs)
{
    TimeEntriesState state;
    state.selectedWeekStart = weekStartOf(localDateTimeOf(nowMs));
    state.selectedDayIndex = todayIndex(nowMs);
    state.now = nowMs;
    return state;
}

// The answer of an earlier load of another week says nothing about the newly selected one.
void selectWeek(TimeEntriesState& s, const QDateTime& weekStart)
{
    // Reselecting the same week keeps its answer, so isWeekAnswered stays true.
    if (weekStart != s.selectedWeekStart)
        s.answeredWeekStart.reset();
    s.selectedWeekStart = weekStart;
}

// Returns a pointer into the list itself, or nullptr when no entry has the id. Use it only before
// the list is changed again.
TimeEntry* findEntry(QList<TimeEntry>& entries, const QString& id)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const TimeEntry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

const TimeEntry* findEntry(const QList<TimeEntry>& entries, const QString& id)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const TimeEntry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

// The answer of a request that answers nothing but that it is done.
struct Done {};

// Turns a request with no value into one that yields Done, because guarded needs a value type it
// can wrap in std::optional.
QCoro::Task<Done> completion(QCoro::Task<void> request)
{
    co_await request;
    co_return Done{};
}

} // namespace

// m_store is built before m_ticker, which is given it, as their order in the class requires.
// m_today starts as the local date, for catchUpWithToday to compare against.
TimeEntriesStore::TimeEntriesStore(Queries& queries, GetUserId getUserId, Clock& clock)
    : m_queries(queries), m_getUserId(std::move(getUserId)), m_clock(clock),
      m_store(initialState(clock.nowMs())), m_ticker(m_store, clock),
      m_today(localDateTimeOf(clock.nowMs()).date())
{
}

TimeEntriesStore::~TimeEntriesStore() = default;

Subscription TimeEntriesStore::subscribe(Store<TimeEntriesState>::Listener listener)
{
    return m_store.subscribe(std::move(listener));
}

TimeEntriesStore::Guard TimeEntriesStore::guard() const
{
    return Guard{m_lifetime.watch(), m_session};
}

bool TimeEntriesStore::isCurrent(const Guard& guard) const
{
    // `this` may be gone: look at the weak pointer before anything else.
    return !guard.alive.expired() && guard.session == m_session;
}

template <typename T>
QCoro::Task<std::optional<T>> TimeEntriesStore::guarded(std::function<QCoro::Task<T>()> request,
                                                        Action<T> action)
{
    // Taken before any await, so isCurrent can later tell whether a sign-out happened or the store
    // went away while the request was out.
    const Guard started = guard();
    // Counts recorded failures, so a success can tell whether a message appeared after this
    // request began.
    const quint64 errorsAtStart = m_errorsSet;
    // Only the entries list is snapshotted, and only for actions with an optimistic change, so a
    // rollback restores just that field.
    const QList<TimeEntry> snapshot = action.optimistic ? state().entries : QList<TimeEntry>();
    if (action.optimistic)
        m_store.setState(action.optimistic);

    std::optional<T> answer;
    try {
        // The request is made inside the try, so a QueryError thrown while starting it is handled
        // like one thrown while awaiting.
        auto pending = request();
        answer = co_await pending;
    } catch (const QueryError& error) {
        // A failure after sign-out or destruction touches no state, but it is still passed on
        // below when the action passes failures on.
        if (isCurrent(started)) {
            m_store.setState([&](TimeEntriesState& s) {
                if (action.optimistic)
                    s.entries = snapshot;
                // Without failureConcerns every failure is recorded. fetchEntries uses it to drop
                // failures of a week that is no longer selected.
                if (!action.failureConcerns || action.failureConcerns(s))
                    recordError(s, error, action.failed, action.fallback, action.date);
                if (action.settle)
                    action.settle(s);
            });
        }
        // Rethrown after the state change, so callers see the failure already recorded.
        // fetchEntries and updateEntry set this to false and just end.
        if (action.passesFailureOn)
            throw;
        co_return std::nullopt;
    }
    if (!isCurrent(started))
        co_return std::nullopt;
    // Example: errorsAtStart is 2 and a message is shown. If another action failed meanwhile, the
    // counter is 3 and that newer message stays; otherwise the message is cleared.
    const bool clearsError = m_errorsSet == errorsAtStart && state().error;
    // When there is nothing to apply, clear or settle, no setState is made at all.
    if (clearsError || action.applyAnswer || action.settle) {
        m_store.setState([&](TimeEntriesState& s) {
            if (action.applyAnswer)
                action.applyAnswer(s, *answer);
            if (clearsError) {
                s.error.reset();
                s.errorDate.reset();
            }
            if (action.settle)
                action.settle(s);
        });
    }
    co_return answer;
}

void TimeEntriesStore::recordError(TimeEntriesState& s, const QueryError& failure, FailedAction action,
                                   const QString& fallback, std::optional<QString> date)
{
    // Each recorded failure bumps the counter that guarded compares to decide whether a success
    // may clear the message.
    ++m_errorsSet;
    s.error = failureMessage(failure, action, fallback);
    s.errorDate = std::move(date);
}

QCoro::Task<void> TimeEntriesStore::fetchEntries()
{
    const auto userId = m_getUserId();
    // Without a signed-in user nothing is loaded and isLoading is left as it was.
    if (!userId)
        co_return;
    // Catching up with a new date first means the week read next is the one to load. Its result is
    // not needed, because this load covers the selection anyway.
    catchUpWithToday();
    const QDateTime weekStart = state().selectedWeekStart;
    // The message of an earlier failure stays until something succeeds: a reload must not blink it away.
    m_store.setState([](TimeEntriesState& s) { s.isLoading = true; });
    // An answer for a week that is no longer selected would show the wrong week's time.
    const auto sameWeek = [weekStart](const TimeEntriesState& s) {
        return s.selectedWeekStart == weekStart;
    };
    // Set only when the answer went into the state, so syncClock follows only entries actually
    // shown.
    bool shown = false;
    auto load = guarded<QList<TimeEntry>>(
        [&] { return m_queries.timeEntries(*userId, toDateKey(weekStart), toDateKey(weekEndOf(weekStart))); },
        {.failed = FailedAction::LoadWeek,
         .fallback = kFetchFailed,
         .date = std::nullopt,
         .applyAnswer =
             [&](TimeEntriesState& s, QList<TimeEntry>& entries) {
                 // An answer for a week the user has left is dropped; an answer for the current
                 // week replaces the whole list.
                 shown = sameWeek(s);
                 if (shown)
                     s.entries = std::move(entries);
             },
         .settle =
             [&](TimeEntriesState& s) {
                 // isLoading ends with either outcome, but the week counts as answered only while
                 // it is still selected.
                 if (sameWeek(s))
                     s.answeredWeekStart = weekStart;
                 s.isLoading = false;
             },
         .failureConcerns = sameWeek,
         .passesFailureOn = false});
    const auto entries = co_await load;
    if (entries && shown)
        syncClock();
}

QCoro::Task<void> TimeEntriesStore::refresh()
{
    auto load = fetchEntries();
    co_await load;
}

QCoro::Task<void> TimeEntriesStore::createEntry(QString projectId, QString taskId, QString date, double hours,
                                                std::optional<QString> description)
{
    const auto userId = m_getUserId();
    if (!userId)
        co_return;
    // No optimistic change: the entry is appended only when the backend returns it. A failure is
    // tied to the day in the first ten characters of date.
    auto create = guarded<TimeEntry>(
        [&] {
            return m_queries.createTimeEntry(
                NewTimeEntry{*userId, projectId, taskId, date, hours, description});
        },
        {.failed = FailedAction::CreateEntry,
         .fallback = kCreateFailed,
         .date = date.left(10),
         .applyAnswer = [](TimeEntriesState& s, TimeEntry& created) {
             s.entries.append(std::move(created));
         }});
    co_await create;
}

QCoro::Task<void> TimeEntriesStore::updateEntry(QString entryId, double hours)
{
    auto update = guarded<TimeEntry>(
        [&] {
            return m_queries.updateTimeEntry(entryId, TimeEntryPatch{hours, std::nullopt});
        },
        {.failed = FailedAction::SaveHours,
         .fallback = kUpdateFailed,
         .date = dateOfEntry(state(), entryId),
         .optimistic =
             [&](TimeEntriesState& s) {
                 if (TimeEntry* entry = findEntry(s.entries, entryId))
                     entry->hours = hours;
             },
         .applyAnswer =
             [&](TimeEntriesState& s, TimeEntry& updated) {
                 // A later change made meanwhile wins over this answer.
                 TimeEntry* entry = findEntry(s.entries, entryId);
                 // Example: hours are set to 2, then to 3, before the first answer. The answer for
                 // 2 finds 3 in the entry and is dropped, so the later value stays.
                 if (entry && entry->hours == hours)
                     *entry = std::move(updated);
             },
         .passesFailureOn = false});
    co_await update;
}

QCoro::Task<void> TimeEntriesStore::updateEntryDescription(QString entryId,
                                                           std::optional<QString> description)
{
    // The note the user wrote disappears with the rollback, so the user is told why.
    auto update = guarded<TimeEntry>(
        [&] {
            return m_queries.updateTimeEntry(entryId, TimeEntryPatch{std::nullopt, description});
        },
        {.failed = FailedAction::SaveNote,
         .fallback = kNoteFailed,
         .date = dateOfEntry(state(), entryId),
         .optimistic = [&](TimeEntriesState& s) {
             // Only an optimistic change is made: a success leaves the shown note as it is and at
             // most clears an older message.
             if (TimeEntry* entry = findEntry(s.entries, entryId))
                 entry->description = description;
         }});
    co_await update;
}

QCoro::Task<void> TimeEntriesStore::deleteEntry(QString entryId)
{
    // The entry leaves the list at once, and comes back with the rest of the snapshot if the
    // delete fails.
    auto remove = guarded<Done>([&] { return completion(m_queries.deleteTimeEntry(entryId)); },
                                {.failed = FailedAction::DeleteEntry,
                                 .fallback = kDeleteFailed,
                                 .date = dateOfEntry(state(), entryId),
                                 .optimistic = [&](TimeEntriesState& s) {
                                     s.entries.removeIf([&](const TimeEntry& e) { return e.id == entryId; });
                                 }});
    const auto removed = co_await remove;
    // A deleted entry may have been the running one, so the ticker is checked again.
    if (removed)
        syncClock();
}

QCoro::Task<void> TimeEntriesStore::startTimer(QString entryId)
{
    // The entry's day is read before the request, so a failure points at that day.
    auto start = changeTimers(
        [&] { return m_queries.startTimer(entryId); },
        {.failed = FailedAction::StartTimer, .fallback = kStartFailed, .date = dateOfEntry(state(), entryId)},
        keepingTimer(KeptTimer::Returned));
    co_await start;
}

QCoro::Task<void> TimeEntriesStore::startNewTimer(Project project, Task task, QString date,
                                                  std::optional<QString> description)
{
    if (!m_getUserId())
        co_return;
    // No optimistic change: the new entry appears only when the backend answers with timer rows.
    auto start =
        changeTimers([&] { return m_queries.startNewTimer(project.id, task.id, date, description); },
                     {.failed = FailedAction::StartTimer, .fallback = kStartFailed, .date = date.left(10)},
                     [&](TimeEntriesState& s, const QList<TimerRow>& rows) {
                         // The new timer's row becomes an entry with the records the user chose; the others
                         // are reconciled as the rows of any timer function.
                         const auto newTimer =
                             std::find_if(rows.cbegin(), rows.cend(),
                                          [](const TimerRow& row) { return row.timerStartedAt.has_value(); });
                         // The first row with a start time is taken as the new timer and set apart
                         // from the other rows.
                         QList<TimerRow> others = rows;
                         if (newTimer != rows.cend())
                             others.remove(std::distance(rows.cbegin(), newTimer));
                         // The remaining rows are reconciled with KeptTimer::None, then an entry
                         // built from the new timer's row and the chosen project and task is
                         // appended. When no row has a start time, no entry is added.
                         ReconciledEntries reconciled = reconcileTimers(s.entries, others, KeptTimer::None);
                         if (newTimer != rows.cend())
                             reconciled.entries.append(timeEntryFromTimerRow(*newTimer, project, task));
                         s.entries = std::move(reconciled.entries);
                         return reconciled.staleCleared;
                     });
    co_await start;
}

QCoro::Task<void> TimeEntriesStore::stopTimer()
{
    // Read before the request, so a failure is tied to the day of the entry that was running. With
    // none running, the failure concerns the whole week.
    const std::optional<TimeEntry> running = getRunningEntry();
    auto stop =
        changeTimers([&] { return m_queries.stopTimer(std::nullopt); },
                     {.failed = FailedAction::StopTimer,
                      .fallback = kStopFailed,
                      .date = running ? std::optional<QString>(running->date.left(10)) : std::nullopt},
                     keepingTimer(KeptTimer::None));
    co_await stop;
}

QCoro::Task<void> TimeEntriesStore::setHours(QString entryId, double hours)
{
    const TimeEntry* entry = findEntry(state().entries, entryId);
    // An unknown or stopped entry takes the plain optimistic hours update. A running one asks the
    // backend to change its time and waits for the returned rows.
    if (!entry || !entry->isRunning()) {
        auto update = updateEntry(entryId, hours);
        co_await update;
        co_return;
    }
    auto change = changeTimers([&] { return m_queries.setRunningHours(entryId, hours); },
                               {.failed = FailedAction::ChangeRunningTime,
                                .fallback = kSetRunningHoursFailed,
                                .date = dateOfEntry(state(), entryId)},
                               keepingTimer(KeptTimer::Returned));
    co_await change;
}

QCoro::Task<void> TimeEntriesStore::changeTimers(std::function<QCoro::Task<QList<TimerRow>>()> request,
                                                 Action<QList<TimerRow>> action, TimerFold fold)
{
    bool staleCleared = false;
    // Any applyAnswer the caller set is replaced by the fold. staleCleared lives in this
    // coroutine's frame, which outlasts the await.
    action.applyAnswer = [&](TimeEntriesState& s, QList<TimerRow>& rows) {
        staleCleared = fold(s, rows);
    };
    auto change = guarded<QList<TimerRow>>(std::move(request), std::move(action));
    const auto rows = co_await change;
    // Failures are rethrown by guarded and never reach here; an empty result means the answer came
    // after sign-out or destruction.
    if (!rows)
        co_return;
    // The rows may have started or stopped a timer, so the ticker follows the new entries.
    syncClock();
    // The backend did not mention a timer we showed: let its view replace our guess.
    if (staleCleared)
        startFetch();
}

TimeEntriesStore::TimerFold TimeEntriesStore::keepingTimer(KeptTimer kept)
{
    // kept is copied into the returned fold, which replaces the entries with the reconciled list
    // and reports whether a shown timer was missing.
    return [kept](TimeEntriesState& s, const QList<TimerRow>& rows) {
        ReconciledEntries reconciled = reconcileTimers(s.entries, rows, kept);
        s.entries = std::move(reconciled.entries);
        return reconciled.staleCleared;
    };
}

void TimeEntriesStore::syncClock()
{
    const bool anyRunning = getRunningEntry().has_value();
    if (anyRunning)
        m_ticker.start();
    else
        m_ticker.stop();
}

void TimeEntriesStore::startFetch()
{
    // Runs to its end on its own; the task object need not be kept.
    [[maybe_unused]] const auto load = fetchEntries();
}

void TimeEntriesStore::addPendingRow(const Project& project, const Task& task, const QString& date)
{
    // The counter is bumped first, so ids are the prefix followed by 1, 2 and so on. It is never
    // reset, not even on sign-out, so ids do not repeat while the store lives.
    const QString id = kPendingRowPrefix + QString::number(++m_pendingCounter);
    m_store.setState([&](TimeEntriesState& s) {
        // Rows are appended, which keeps the order in which they were added, as getRowsForDay
        // expects.
        s.pendingRows.append(
            DayRow{id, project.id, task.id, date, 0, std::nullopt, std::nullopt, project, task});
    });
}

void TimeEntriesStore::updatePendingRow(const QString& id, const DayRowPatch& patch)
{
    m_store.setState([&](TimeEntriesState& s) {
        // Every row with that id gets the patch; an unknown id changes nothing.
        for (DayRow& row : s.pendingRows)
            if (row.id == id)
                patch.applyTo(row);
    });
}

void TimeEntriesStore::removePendingRow(const QString& id)
{
    m_store.setState(
        [&](TimeEntriesState& s) { s.pendingRows.removeIf([&](const DayRow& r) { return r.id == id; }); });
}

QCoro::Task<void> TimeEntriesStore::savePendingRow(QString id, double hours,
                                                   std::optional<QString> description)
{
    // Read from the current state before any await. The row's fields are copied into createEntry's
    // by-value parameters at the call.
    const auto row = std::find_if(state().pendingRows.cbegin(), state().pendingRows.cend(),
                                  [&](const DayRow& r) { return r.id == id; });
    // A missing row or a missing user ends quietly, without an error.
    if (row == state().pendingRows.cend() || !m_getUserId())
        co_return;
    const Guard started = guard();
    auto create = createEntry(row->projectId, row->taskId, row->date, hours, description);
    co_await create;
    // A failed create rethrows through the await, so the row stays. After a sign-out, nothing is
    // removed here either.
    if (isCurrent(started))
        removePendingRow(id);
}

void TimeEntriesStore::moveWeek(int weeks)
{
    // The week moves by whole weeks from the selected start, and the day index is kept.
    m_store.setState([&](TimeEntriesState& s) { selectWeek(s, addWeeks(s.selectedWeekStart, weeks)); });
    startFetch();
}

void TimeEntriesStore::nextWeek()
{
    moveWeek(1);
}

void TimeEntriesStore::prevWeek()
{
    moveWeek(-1);
}

void TimeEntriesStore::goToToday()
{
    // Read once, so the week and the day index come from the same instant.
    const qint64 now = m_clock.nowMs();
    m_store.setState([&](TimeEntriesState& s) {
        selectWeek(s, weekStartOf(localDateTimeOf(now)));
        s.selectedDayIndex = todayIndex(now);
    });
    startFetch();
}

bool TimeEntriesStore::catchUpWithToday()
{
    const qint64 now = m_clock.nowMs();
    const QDate today = localDateTimeOf(now).date();
    // Same local date as last time: nothing changes and false is returned.
    if (today == m_today)
        return false;
    const QDate oldToday = std::exchange(m_today, today);
    // The selection follows only when it sat on the old today.
    const bool onOldToday = getSelectedDate(state()).date() == oldToday;
    const QDateTime weekStart = weekStartOf(localDateTimeOf(now));
    // Example: the old today was a selected Sunday. After midnight the new today is Monday of the
    // next week, so the selection moves to index 0 and true is returned.
    const bool weekChanged = onOldToday && weekStart != state().selectedWeekStart;
    m_store.setState([&](TimeEntriesState& s) {
        if (onOldToday) {
            selectWeek(s, weekStart);
            s.selectedDayIndex = todayIndex(now);
        }
    });
    return weekChanged;
}

void TimeEntriesStore::followToday()
{
    if (catchUpWithToday())
        startFetch();
}

void TimeEntriesStore::selectDay(int dayIndex)
{
    // Indexes outside 0 to 6 are ignored.
    if (dayIndex < 0 || dayIndex > 6)
        return;
    m_store.setState([&](TimeEntriesState& s) { s.selectedDayIndex = dayIndex; });
}

void TimeEntriesStore::clearForSignOut()
{
    // Bumping the session makes every Guard taken earlier fail isCurrent, so answers still pending
    // change nothing.
    ++m_session;
    m_ticker.stop();
    // now and the selected week and day are left as they are.
    m_store.setState([](TimeEntriesState& s) {
        s.entries.clear();
        s.pendingRows.clear();
        s.isLoading = false;
        s.answeredWeekStart.reset();
        s.error.reset();
        s.errorDate.reset();
    });
}

} // namespace velmora
