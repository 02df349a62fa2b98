#include "TimeEntriesStore.h"

#include "Durations.h"
#include "TimerRowEntry.h"

#include <QObject>

#include <algorithm>

namespace velmora {
namespace {

const QString kFetchFailed = QStringLiteral("Failed to fetch entries");
const QString kCreateFailed = QStringLiteral("Failed to create entry");
const QString kUpdateFailed = QStringLiteral("Failed to update entry");
const QString kNoteFailed = QStringLiteral("The note was not saved.");
const QString kDeleteFailed = QStringLiteral("Could not delete that entry");
const QString kStartFailed = QStringLiteral("Failed to start the timer");
const QString kStopFailed = QStringLiteral("Failed to stop the timer");
const QString kSetRunningHoursFailed = QStringLiteral("Failed to update the timer");

constexpr qint64 kTickMs = 1000;
constexpr qint64 kMinuteMs = 60'000;
// Coarse timers may fire up to a second early; the minute's tick comes this much after the turn, never
// before.
constexpr qint64 kMinuteTickLateMs = 1000;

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
    if (weekStart != s.selectedWeekStart)
        s.answeredWeekStart.reset();
    s.selectedWeekStart = weekStart;
}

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

} // namespace

TimeEntriesStore::TimeEntriesStore(Queries& queries, GetUserId getUserId, Clock& clock)
    : m_queries(queries), m_getUserId(std::move(getUserId)), m_clock(clock),
      m_store(initialState(clock.nowMs())), m_today(localDateTimeOf(clock.nowMs()).date())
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

void TimeEntriesStore::recordError(TimeEntriesState& s, const QueryError& failure, FailedAction action,
                                   const QString& fallback, std::optional<QString> date)
{
    ++m_errorsSet;
    s.error = failureMessage(failure, action, fallback);
    s.errorDate = std::move(date);
}

void TimeEntriesStore::setError(const QueryError& failure, FailedAction action, const QString& fallback,
                                std::optional<QString> date)
{
    m_store.setState(
        [&](TimeEntriesState& s) { recordError(s, failure, action, fallback, std::move(date)); });
}

void TimeEntriesStore::clearErrorAfterSuccess(quint64 errorsAtStart)
{
    if (m_errorsSet != errorsAtStart || !state().error)
        return;
    m_store.setState([](TimeEntriesState& s) {
        s.error.reset();
        s.errorDate.reset();
    });
}

std::optional<QString> TimeEntriesStore::dateOfEntry(const QString& entryId) const
{
    const TimeEntry* entry = findEntry(state().entries, entryId);
    return entry ? std::optional<QString>(entry->date.left(10)) : std::nullopt;
}

QCoro::Task<void> TimeEntriesStore::fetchEntries()
{
    const auto userId = m_getUserId();
    if (!userId)
        co_return;
    catchUpWithToday();
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const QDateTime weekStart = state().selectedWeekStart;
    // The message of an earlier failure stays until something succeeds: a reload must not blink it away.
    m_store.setState([](TimeEntriesState& s) { s.isLoading = true; });

    QList<TimeEntry> entries;
    std::optional<QueryError> failure;
    try {
        auto request = m_queries.timeEntries(*userId, toDateKey(weekStart), toDateKey(weekEndOf(weekStart)));
        entries = co_await request;
    } catch (const QueryError& error) {
        failure = error;
    }
    if (!isCurrent(started))
        co_return;
    // An answer for a week that is no longer selected would show the wrong week's time.
    const bool weekChanged = state().selectedWeekStart != weekStart;
    const bool clearsError = !failure && m_errorsSet == errorsAtStart;
    m_store.setState([&](TimeEntriesState& s) {
        if (failure && !weekChanged)
            recordError(s, *failure, FailedAction::LoadWeek, kFetchFailed, std::nullopt);
        else if (!weekChanged)
            s.entries = std::move(entries);
        if (!weekChanged)
            s.answeredWeekStart = weekStart;
        if (clearsError) {
            s.error.reset();
            s.errorDate.reset();
        }
        s.isLoading = false;
    });
    if (!failure && !weekChanged)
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
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    TimeEntry created;
    try {
        auto request =
            m_queries.createTimeEntry(NewTimeEntry{*userId, projectId, taskId, date, hours, description});
        created = co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started))
            setError(error, FailedAction::CreateEntry, kCreateFailed, date.left(10));
        throw;
    }
    if (!isCurrent(started))
        co_return;
    m_store.setState([&](TimeEntriesState& s) { s.entries.append(std::move(created)); });
    clearErrorAfterSuccess(errorsAtStart);
}

QCoro::Task<void> TimeEntriesStore::updateEntry(QString entryId, double hours)
{
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<QString> date = dateOfEntry(entryId);
    const QList<TimeEntry> snapshot = state().entries;
    m_store.setState([&](TimeEntriesState& s) {
        if (TimeEntry* entry = findEntry(s.entries, entryId))
            entry->hours = hours;
    });

    TimeEntry updated;
    try {
        auto request = m_queries.updateTimeEntry(entryId, TimeEntryPatch{hours, std::nullopt});
        updated = co_await request;
    } catch (const QueryError& error) {
        if (!isCurrent(started))
            co_return;
        m_store.setState([&](TimeEntriesState& s) {
            s.entries = snapshot;
            recordError(s, error, FailedAction::SaveHours, kUpdateFailed, date);
        });
        co_return;
    }
    if (!isCurrent(started))
        co_return;
    clearErrorAfterSuccess(errorsAtStart);
    // A later change made meanwhile wins over this answer.
    const TimeEntry* current = findEntry(state().entries, entryId);
    if (!current || current->hours != hours)
        co_return;
    m_store.setState([&](TimeEntriesState& s) {
        if (TimeEntry* entry = findEntry(s.entries, entryId))
            *entry = std::move(updated);
    });
}

QCoro::Task<void> TimeEntriesStore::updateEntryDescription(QString entryId,
                                                           std::optional<QString> description)
{
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<QString> date = dateOfEntry(entryId);
    const QList<TimeEntry> snapshot = state().entries;
    m_store.setState([&](TimeEntriesState& s) {
        if (TimeEntry* entry = findEntry(s.entries, entryId))
            entry->description = description;
    });
    try {
        auto request = m_queries.updateTimeEntry(entryId, TimeEntryPatch{std::nullopt, description});
        co_await request;
    } catch (const QueryError& error) {
        // The note the user wrote disappears with the rollback, so the user is told why.
        if (isCurrent(started)) {
            m_store.setState([&](TimeEntriesState& s) {
                s.entries = snapshot;
                recordError(s, error, FailedAction::SaveNote, kNoteFailed, date);
            });
        }
        throw;
    }
    if (isCurrent(started))
        clearErrorAfterSuccess(errorsAtStart);
}

QCoro::Task<void> TimeEntriesStore::deleteEntry(QString entryId)
{
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<QString> date = dateOfEntry(entryId);
    const QList<TimeEntry> snapshot = state().entries;
    m_store.setState([&](TimeEntriesState& s) {
        s.entries.removeIf([&](const TimeEntry& e) { return e.id == entryId; });
    });
    try {
        auto request = m_queries.deleteTimeEntry(entryId);
        co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started)) {
            m_store.setState([&](TimeEntriesState& s) {
                s.entries = snapshot;
                recordError(s, error, FailedAction::DeleteEntry, kDeleteFailed, date);
            });
        }
        throw;
    }
    if (isCurrent(started)) {
        syncClock();
        clearErrorAfterSuccess(errorsAtStart);
    }
}

QCoro::Task<void> TimeEntriesStore::startTimer(QString entryId)
{
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<QString> date = dateOfEntry(entryId);
    QList<TimerRow> rows;
    try {
        auto request = m_queries.startTimer(entryId);
        rows = co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started))
            setError(error, FailedAction::StartTimer, kStartFailed, date);
        throw;
    }
    if (isCurrent(started)) {
        applyTimerRows(rows, KeptTimer::Returned);
        clearErrorAfterSuccess(errorsAtStart);
    }
}

QCoro::Task<void> TimeEntriesStore::startNewTimer(Project project, Task task, QString date,
                                                  std::optional<QString> description)
{
    if (!m_getUserId())
        co_return;
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    QList<TimerRow> rows;
    try {
        auto request = m_queries.startNewTimer(project.id, task.id, date, description);
        rows = co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started))
            setError(error, FailedAction::StartTimer, kStartFailed, date.left(10));
        throw;
    }
    if (!isCurrent(started))
        co_return;
    clearErrorAfterSuccess(errorsAtStart);

    const auto newTimer = std::find_if(rows.cbegin(), rows.cend(),
                                       [](const TimerRow& row) { return row.timerStartedAt.has_value(); });
    QList<TimerRow> others = rows;
    if (newTimer != rows.cend())
        others.remove(std::distance(rows.cbegin(), newTimer));
    ReconciledEntries reconciled = reconcileTimers(state().entries, others, KeptTimer::None);
    if (newTimer != rows.cend())
        reconciled.entries.append(timeEntryFromTimerRow(*newTimer, project, task));
    m_store.setState([&](TimeEntriesState& s) { s.entries = std::move(reconciled.entries); });
    syncClock();
    if (reconciled.staleCleared)
        startFetch();
}

QCoro::Task<void> TimeEntriesStore::stopTimer()
{
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<TimeEntry> running = getRunningEntry();
    const std::optional<QString> date =
        running ? std::optional<QString>(running->date.left(10)) : std::nullopt;
    QList<TimerRow> rows;
    try {
        auto request = m_queries.stopTimer(std::nullopt);
        rows = co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started))
            setError(error, FailedAction::StopTimer, kStopFailed, date);
        throw;
    }
    if (isCurrent(started)) {
        applyTimerRows(rows, KeptTimer::None);
        clearErrorAfterSuccess(errorsAtStart);
    }
}

QCoro::Task<void> TimeEntriesStore::setHours(QString entryId, double hours)
{
    const TimeEntry* entry = findEntry(state().entries, entryId);
    if (!entry || !entry->isRunning()) {
        auto update = updateEntry(entryId, hours);
        co_await update;
        co_return;
    }
    const Guard started = guard();
    const quint64 errorsAtStart = m_errorsSet;
    const std::optional<QString> date = dateOfEntry(entryId);
    QList<TimerRow> rows;
    try {
        auto request = m_queries.setRunningHours(entryId, hours);
        rows = co_await request;
    } catch (const QueryError& error) {
        if (isCurrent(started))
            setError(error, FailedAction::ChangeRunningTime, kSetRunningHoursFailed, date);
        throw;
    }
    if (isCurrent(started)) {
        applyTimerRows(rows, KeptTimer::Returned);
        clearErrorAfterSuccess(errorsAtStart);
    }
}

void TimeEntriesStore::applyTimerRows(const QList<TimerRow>& rows, KeptTimer kept)
{
    ReconciledEntries reconciled = reconcileTimers(state().entries, rows, kept);
    m_store.setState([&](TimeEntriesState& s) { s.entries = std::move(reconciled.entries); });
    syncClock();
    // The backend did not mention a timer we showed: let its view replace our guess.
    if (reconciled.staleCleared)
        startFetch();
}

void TimeEntriesStore::syncClock()
{
    const bool anyRunning = std::any_of(state().entries.cbegin(), state().entries.cend(),
                                        [](const TimeEntry& e) { return e.isRunning(); });
    if (anyRunning && !m_ticker) {
        tick();
        startTicker();
    } else if (!anyRunning && m_ticker) {
        m_ticker.reset();
    }
}

void TimeEntriesStore::setSecondsSeen(bool seen)
{
    if (seen == m_secondsSeen)
        return;
    m_secondsSeen = seen;
    if (!m_ticker)
        return;
    m_ticker.reset();
    if (seen)
        tick();
    startTicker();
}

void TimeEntriesStore::startTicker()
{
    if (m_secondsSeen) {
        m_ticker = m_clock.startTimer(kTickMs, true);
        QObject::connect(m_ticker.get(), &ClockTimer::fired, m_ticker.get(), [this] { tick(); });
        return;
    }
    m_ticker = m_clock.startTimer(msUntilNextMinute(), false);
    QObject::connect(m_ticker.get(), &ClockTimer::fired, m_ticker.get(), [this] {
        // The spent timer is still delivering this signal: it goes once the signal is over.
        m_ticker.release()->deleteLater();
        tick();
        if (!m_ticker && getRunningEntry())
            startTicker();
    });
}

void TimeEntriesStore::tick()
{
    m_store.setState([&](TimeEntriesState& s) { s.now = m_clock.nowMs(); });
}

qint64 TimeEntriesStore::msUntilNextMinute() const
{
    const qint64 now = m_clock.nowMs();
    const auto running = getRunningEntry();
    const auto startedMs =
        running ? parseTimestampMs(running->timerStartedAt.value_or(QString())) : std::nullopt;
    const qint64 elapsed = startedMs ? now - *startedMs : 0;
    const qint64 untilTurn = elapsed < 0 ? -elapsed : kMinuteMs - elapsed % kMinuteMs;
    return untilTurn + kMinuteTickLateMs;
}

void TimeEntriesStore::startFetch()
{
    // Runs to its end on its own; the task object need not be kept.
    [[maybe_unused]] const auto load = fetchEntries();
}

std::optional<TimeEntry> TimeEntriesStore::getRunningEntry() const
{
    const auto& entries = state().entries;
    const auto it =
        std::find_if(entries.cbegin(), entries.cend(), [](const TimeEntry& e) { return e.isRunning(); });
    return it == entries.cend() ? std::nullopt : std::optional<TimeEntry>(*it);
}

void TimeEntriesStore::addPendingRow(const Project& project, const Task& task, const QString& date)
{
    const QString id = kPendingRowPrefix + QString::number(++m_pendingCounter);
    m_store.setState([&](TimeEntriesState& s) {
        s.pendingRows.append(
            DayRow{id, project.id, task.id, date, 0, std::nullopt, std::nullopt, project, task});
    });
}

void TimeEntriesStore::updatePendingRow(const QString& id, const DayRowPatch& patch)
{
    m_store.setState([&](TimeEntriesState& s) {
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
    const auto row = std::find_if(state().pendingRows.cbegin(), state().pendingRows.cend(),
                                  [&](const DayRow& r) { return r.id == id; });
    if (row == state().pendingRows.cend() || !m_getUserId())
        co_return;
    const Guard started = guard();
    auto create = createEntry(row->projectId, row->taskId, row->date, hours, description);
    co_await create;
    if (isCurrent(started))
        removePendingRow(id);
}

QString TimeEntriesStore::dateKeyOfDay(int dayIndex) const
{
    // Date arithmetic only: a local time built for each day would read the system's time zone each time, and
    // the day totals ask for all seven days at every tick of the clock.
    return toDateKey(state().selectedWeekStart.toLocalTime().date().addDays(dayIndex));
}

QList<TimeEntry> TimeEntriesStore::getEntriesForDay(int dayIndex) const
{
    const QString key = dateKeyOfDay(dayIndex);
    QList<TimeEntry> day;
    for (const TimeEntry& entry : state().entries)
        if (entry.date.left(10) == key)
            day.append(entry);
    return day;
}

QList<DayRow> TimeEntriesStore::getRowsForDay(int dayIndex) const
{
    const QString key = dateKeyOfDay(dayIndex);
    QList<DayRow> rows;
    for (const TimeEntry& entry : state().entries)
        if (entry.date.left(10) == key)
            rows.append(DayRow::fromEntry(entry));
    for (const DayRow& pending : state().pendingRows)
        if (pending.date == key)
            rows.append(pending);
    return rows;
}

double TimeEntriesStore::getHoursForDay(int dayIndex) const
{
    qint64 minutes = 0;
    for (const TimeEntry& entry : getEntriesForDay(dayIndex))
        minutes += totalMinutes(entry.hours, entry.timerStartedAt, state().now);
    return static_cast<double>(minutes) / 60;
}

QDateTime TimeEntriesStore::getSelectedDate() const
{
    return addDays(state().selectedWeekStart, state().selectedDayIndex);
}

void TimeEntriesStore::moveWeek(int weeks)
{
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
    const qint64 now = m_clock.nowMs();
    m_store.setState([&](TimeEntriesState& s) {
        selectWeek(s, weekStartOf(localDateTimeOf(now)));
        s.selectedDayIndex = todayIndex(now);
    });
    startFetch();
}

bool TimeEntriesStore::isWeekAnswered() const
{
    return state().answeredWeekStart == state().selectedWeekStart;
}

bool TimeEntriesStore::catchUpWithToday()
{
    const qint64 now = m_clock.nowMs();
    const QDate today = localDateTimeOf(now).date();
    if (today == m_today)
        return false;
    const QDate oldToday = std::exchange(m_today, today);
    const bool onOldToday = getSelectedDate().date() == oldToday;
    const QDateTime weekStart = weekStartOf(localDateTimeOf(now));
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
    if (dayIndex < 0 || dayIndex > 6)
        return;
    m_store.setState([&](TimeEntriesState& s) { s.selectedDayIndex = dayIndex; });
}

void TimeEntriesStore::clearForSignOut()
{
    ++m_session;
    m_ticker.reset();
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
