/*
 * Serves the app's backend queries from in-memory lists of entries and projects for the view
 * tests. Every query except currentUser first awaits answer, which logs the call, optionally
 * sleeps on the test clock, and throws QueryError when failNext is set or offline is true; only
 * after that are entries read or changed. check enforces the hours and required-note rules on
 * writes, stopRunning folds each running timer's time into its hours, and rowOf renders an entry
 * as a TimerRow. Timestamps come from the injected clock, and entry ids come from a counter.
 */
#include "MemoryQueries.h"

#include "ui/core/Durations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace velmora::testing {

// Always uses a fixed +00:00 offset. For example, 0 ms gives "1970-01-01T00:00:00.000+00:00".
QString MemoryQueries::timestamp(qint64 ms) const
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("+00:00");
}

// Ids count up from m_nextId. The returned reference points into entries and is only good until
// the list changes again.
TimeEntry& MemoryQueries::addEntry(const QString& projectId, const QString& taskId, const QString& date,
                                   double hours, std::optional<QString> note)
{
    TimeEntry entry;
    entry.id = QStringLiteral("entry-%1").arg(m_nextId++);
    entry.userId = userId;
    entry.projectId = projectId;
    entry.taskId = taskId;
    entry.date = date;
    entry.hours = hours;
    entry.description = std::move(note);
    entry.createdAt = timestamp(m_clock.nowMs());
    // Copies the project without its task list and takes the matching task. An unknown project id
    // leaves both project and task at their defaults.
    if (const Project* p = project(projectId)) {
        entry.project = *p;
        entry.project.tasks.clear();
        for (const Task& task : p->tasks)
            if (task.id == taskId)
                entry.task = task;
    }
    entries.append(entry);
    return entries.last();
}

QCoro::Task<void> MemoryQueries::answer(QString call)
{
    calls << call;
    // The delay runs on the test clock, so the answer waits until the test advances that clock.
    if (answerDelayMs > 0)
        co_await m_clock.sleep(answerDelayMs);
    // std::exchange clears failNext, so only the next call fails.
    if (!failNext.isEmpty())
        throw QueryError(std::exchange(failNext, QString()));
    if (offline)
        throw QueryError(QStringLiteral("ConnectionRefusedError: Connection refused"), true);
}

TimeEntry* MemoryQueries::find(const QString& id)
{
    for (TimeEntry& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const Project* MemoryQueries::project(const QString& id) const
{
    for (const Project& p : projectList)
        if (p.id == id)
            return &p;
    return nullptr;
}

void MemoryQueries::check(const TimeEntry& entry) const
{
    // Hours outside (0, 200] are rejected only when no timer is set. For example, 0 h with a timer
    // passes, and NaN fails both comparisons.
    if (!(entry.hours > 0 && entry.hours <= 200) && !entry.timerStartedAt)
        throw QueryError(QStringLiteral("Hours must be more than 0 and no more than 200."));
    const Project* p = project(entry.projectId);
    // A missing or whitespace-only note counts as absent. An unknown project skips this rule.
    if (p && p->requireNote && entry.description.value_or(QString()).trimmed().isEmpty())
        throw QueryError(QStringLiteral("This project needs a note on every time entry."));
}

TimerRow MemoryQueries::rowOf(const TimeEntry& entry) const
{
    // Every column, as the backend's timer functions answer.
    QJsonObject columns{{QStringLiteral("id"), entry.id},
                        {QStringLiteral("userId"), entry.userId},
                        {QStringLiteral("projectId"), entry.projectId},
                        {QStringLiteral("taskId"), entry.taskId},
                        {QStringLiteral("date"), entry.date},
                        {QStringLiteral("hours"), entry.hours},
                        {QStringLiteral("isBillable"), entry.isBillable},
                        {QStringLiteral("createdAt"), entry.createdAt}};
    columns.insert(QStringLiteral("description"),
                   entry.description ? QJsonValue(*entry.description) : QJsonValue(QJsonValue::Null));
    columns.insert(QStringLiteral("timer_started_at"),
                   entry.timerStartedAt ? QJsonValue(*entry.timerStartedAt) : QJsonValue(QJsonValue::Null));
    return TimerRow{entry.id, entry.hours, entry.timerStartedAt, columns};
}

QList<TimerRow> MemoryQueries::stopRunning()
{
    QList<TimerRow> rows;
    for (TimeEntry& entry : entries) {
        if (!entry.timerStartedAt)
            continue;
        // Hours become the minute count from totalMinutes divided by 60; for example, 90 minutes
        // becomes 1.5 h.
        entry.hours = double(totalMinutes(entry.hours, entry.timerStartedAt, m_clock.nowMs())) / 60.0;
        entry.timerStartedAt.reset();
        rows << rowOf(entry);
    }
    return rows;
}

QCoro::Task<CurrentUserLookup> MemoryQueries::currentUser()
{
    // Does not go through answer, so neither delays nor failures affect it.
    co_return CurrentUserLookup{User{userId, QStringLiteral("Ada"), QStringLiteral("ada@corvanta.com")},
                                false};
}

QCoro::Task<AppSettings> MemoryQueries::appSettings()
{
    co_await answer(QStringLiteral("appSettings"));
    // co_return of an lvalue moves from it in QCoro (its return_value(U&&) moves): hand out copies.
    co_return AppSettings(settings);
}

QCoro::Task<QList<Project>> MemoryQueries::projects()
{
    co_await answer(QStringLiteral("projects"));
    co_return QList<Project>(projectList);
}

QCoro::Task<QList<TimeEntry>> MemoryQueries::timeEntries(QString user, QString first, QString last)
{
    // The call name includes the date range, so tests can tell which week was fetched.
    co_await answer(QStringLiteral("timeEntries %1..%2").arg(first, last));
    QList<TimeEntry> week;
    // Compares dates as strings, which matches date order for zero-padded yyyy-MM-dd values.
    for (const TimeEntry& entry : entries)
        if (entry.userId == user && entry.date >= first && entry.date <= last)
            week << entry;
    co_return week;
}

QCoro::Task<TimeEntry> MemoryQueries::createTimeEntry(NewTimeEntry fields)
{
    co_await answer(QStringLiteral("createTimeEntry"));
    TimeEntry entry;
    entry.projectId = fields.projectId;
    entry.hours = fields.hours;
    entry.description = fields.description;
    // Checks before adding, so a rejected entry leaves entries and m_nextId unchanged.
    check(entry);
    co_return TimeEntry(
        addEntry(fields.projectId, fields.taskId, fields.date, fields.hours, fields.description));
}

QCoro::Task<TimeEntry> MemoryQueries::updateTimeEntry(QString entryId, TimeEntryPatch patch)
{
    co_await answer(QStringLiteral("updateTimeEntry"));
    TimeEntry* entry = find(entryId);
    if (!entry)
        throw QueryError(QStringLiteral("That entry no longer exists."));
    // Applies the patch to a copy and writes it back only after check passes.
    TimeEntry next = *entry;
    if (patch.hours)
        next.hours = *patch.hours;
    if (patch.description)
        next.description = *patch.description;
    check(next);
    *entry = next;
    co_return TimeEntry(next);
}

QCoro::Task<void> MemoryQueries::deleteTimeEntry(QString entryId)
{
    co_await answer(QStringLiteral("deleteTimeEntry"));
    // An unknown id removes nothing and raises no error.
    entries.removeIf([&](const TimeEntry& e) { return e.id == entryId; });
}

QCoro::Task<QList<TimerRow>> MemoryQueries::startTimer(QString entryId)
{
    co_await answer(QStringLiteral("startTimer"));
    // Stops every running timer first, with the started entry's row placed before the stopped
    // rows. An entry that was already running is stopped and restarted, so it appears both first
    // and among the stopped rows. An unknown id returns only the stopped rows.
    QList<TimerRow> rows = stopRunning();
    if (TimeEntry* entry = find(entryId)) {
        entry->timerStartedAt = timestamp(m_clock.nowMs());
        rows.prepend(rowOf(*entry));
    }
    co_return rows;
}

QCoro::Task<QList<TimerRow>> MemoryQueries::startNewTimer(QString projectId, QString taskId, QString date,
                                                          std::optional<QString> description)
{
    co_await answer(QStringLiteral("startNewTimer"));
    TimeEntry probe;
    probe.projectId = projectId;
    probe.description = description;
    // An empty start stamp makes check skip the hours rule, since the new entry starts at 0 h.
    probe.timerStartedAt = QString();
    check(probe);
    QList<TimerRow> rows = stopRunning();
    TimeEntry& entry = addEntry(projectId, taskId, date, 0, description);
    entry.timerStartedAt = timestamp(m_clock.nowMs());
    rows.prepend(rowOf(entry));
    co_return rows;
}

// Ignores its argument and stops every running timer.
QCoro::Task<QList<TimerRow>> MemoryQueries::stopTimer(std::optional<QString>)
{
    co_await answer(QStringLiteral("stopTimer"));
    co_return stopRunning();
}

QCoro::Task<QList<TimerRow>> MemoryQueries::setRunningHours(QString entryId, double hours)
{
    co_await answer(QStringLiteral("setRunningHours"));
    TimeEntry* entry = find(entryId);
    // An unknown id returns an empty list instead of failing.
    if (!entry)
        co_return {};
    entry->hours = hours;
    // Restarts the timer at the current time, so from now on hours is the base total.
    entry->timerStartedAt = timestamp(m_clock.nowMs());
    co_return QList<TimerRow>{rowOf(*entry)};
}

} // namespace velmora::testing
