/*
 * In-memory implementation of the Queries operations for tests. Each public operation first asks
 * holdIfHeld whether the test holds it. A held call is parked in `calls` and its task resumes only
 * when the test answers or fails it; otherwise a private coroutine serves it from the public
 * fields. Those coroutines first await answer, which logs, applies the delay and throws for
 * failNext or offline. They then read or change `entries` through find, check, addEntry and
 * stopRunning, and timer operations reply with rows from rowOf.
 */
#include "MemoryDataAccess.h"

#include "ui/core/Durations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace velmora::testing {
namespace {

// The shared_ptr keeps the parked call alive while suspended. A failed call rethrows its error
// from co_await. An answer is read with std::any_cast, so the test must answer with exactly type T
// or the cast throws.
template <typename T> QCoro::Task<T> answeredByTheTest(std::shared_ptr<ParkedCall> call)
{
    co_await *call;
    co_return call->value<T>();
}

// Operations without a result only wait; a failure still reaches the caller as an exception.
QCoro::Task<void> doneByTheTest(std::shared_ptr<ParkedCall> call)
{
    co_await *call;
}

} // namespace

// These are the names holdIfHeld looks up, so a test can pass the whole set to hold every
// operation.
QSet<QString> MemoryDataAccess::everyOperation()
{
    return {QStringLiteral("currentUser"),     QStringLiteral("appSettings"),
            QStringLiteral("projects"),        QStringLiteral("timeEntries"),
            QStringLiteral("createTimeEntry"), QStringLiteral("updateTimeEntry"),
            QStringLiteral("deleteTimeEntry"), QStringLiteral("startTimer"),
            QStringLiteral("startNewTimer"),   QStringLiteral("stopTimer"),
            QStringLiteral("setRunningHours")};
}

MemoryDataAccess::MemoryDataAccess(Clock& clock, QSet<QString> heldOperations)
    : held(std::move(heldOperations)), m_clock(clock)
{
}

// Iterates over a copy because failing a call resumes its coroutine, and the code it runs may
// change `calls`.
MemoryDataAccess::~MemoryDataAccess()
{
    const auto all = calls;
    for (const auto& call : all)
        if (!call->isAnswered())
            call->fail(QStringLiteral("The test ended before this call was answered"));
}

QList<std::shared_ptr<ParkedCall>> MemoryDataAccess::callsOf(const QString& operation) const
{
    QList<std::shared_ptr<ParkedCall>> matching;
    for (const auto& call : calls)
        if (call->operation == operation)
            matching.append(call);
    return matching;
}

// A held call is logged here by its bare name; calls served from memory are logged in answer or
// lookUpUser instead, so each call appears in `log` once.
std::shared_ptr<ParkedCall> MemoryDataAccess::holdIfHeld(const QString& operation, const QStringList& args)
{
    if (!held.contains(operation))
        return nullptr;
    log << operation;
    auto call = std::make_shared<ParkedCall>();
    call->operation = operation;
    call->args = args;
    calls.append(call);
    return call;
}

QCoro::Task<CurrentUserLookup> MemoryDataAccess::currentUser()
{
    // Every public operation follows this shape: a held call returns a task that waits on the
    // test, otherwise the memory coroutine runs.
    if (const auto call = holdIfHeld(QStringLiteral("currentUser")))
        return answeredByTheTest<CurrentUserLookup>(call);
    return lookUpUser();
}

QCoro::Task<AppSettings> MemoryDataAccess::appSettings()
{
    if (const auto call = holdIfHeld(QStringLiteral("appSettings")))
        return answeredByTheTest<AppSettings>(call);
    return readSettings();
}

QCoro::Task<QList<Project>> MemoryDataAccess::projects()
{
    if (const auto call = holdIfHeld(QStringLiteral("projects")))
        return answeredByTheTest<QList<Project>>(call);
    return readProjects();
}

QCoro::Task<QList<TimeEntry>> MemoryDataAccess::timeEntries(QString user, QString first, QString last)
{
    // The three text arguments are stored in this order, so a test can see which user and week
    // were asked for.
    if (const auto call = holdIfHeld(QStringLiteral("timeEntries"), QStringList{user, first, last}))
        return answeredByTheTest<QList<TimeEntry>>(call);
    return readWeek(user, first, last);
}

QCoro::Task<TimeEntry> MemoryDataAccess::createTimeEntry(NewTimeEntry entry)
{
    if (const auto call = holdIfHeld(QStringLiteral("createTimeEntry"))) {
        // Arguments that are not text go into their own fields of the parked call instead of args.
        call->newEntry = entry;
        return answeredByTheTest<TimeEntry>(call);
    }
    return create(entry);
}

QCoro::Task<TimeEntry> MemoryDataAccess::updateTimeEntry(QString entryId, TimeEntryPatch patch)
{
    if (const auto call = holdIfHeld(QStringLiteral("updateTimeEntry"), QStringList(entryId))) {
        call->patch = patch;
        return answeredByTheTest<TimeEntry>(call);
    }
    return update(entryId, patch);
}

QCoro::Task<void> MemoryDataAccess::deleteTimeEntry(QString entryId)
{
    if (const auto call = holdIfHeld(QStringLiteral("deleteTimeEntry"), QStringList(entryId)))
        return doneByTheTest(call);
    return remove(entryId);
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::startTimer(QString entryId)
{
    if (const auto call = holdIfHeld(QStringLiteral("startTimer"), QStringList(entryId)))
        return answeredByTheTest<QList<TimerRow>>(call);
    return start(entryId);
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::startNewTimer(QString projectId, QString taskId, QString date,
                                                             std::optional<QString> description)
{
    if (const auto call = holdIfHeld(QStringLiteral("startNewTimer"), QStringList{projectId, taskId, date})) {
        call->description = description;
        return answeredByTheTest<QList<TimerRow>>(call);
    }
    return startNew(projectId, taskId, date, description);
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::stopTimer(std::optional<QString> user)
{
    // args stays empty when no user was given.
    if (const auto call = holdIfHeld(QStringLiteral("stopTimer"), user ? QStringList(*user) : QStringList()))
        return answeredByTheTest<QList<TimerRow>>(call);
    return stop();
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::setRunningHours(QString entryId, double hours)
{
    if (const auto call = holdIfHeld(QStringLiteral("setRunningHours"), QStringList(entryId))) {
        call->hours = hours;
        return answeredByTheTest<QList<TimerRow>>(call);
    }
    return setRunning(entryId, hours);
}

// UTC with milliseconds and an explicit offset; e.g. 0 ms gives 1970-01-01T00:00:00.000+00:00.
QString MemoryDataAccess::timestamp(qint64 ms) const
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("+00:00");
}

// Stores an entry directly without check, for tests to seed data, with ids entry-1, entry-2 and so
// on in creation order. The returned reference points into `entries`, and a later append or
// removal can invalidate it.
TimeEntry& MemoryDataAccess::addEntry(const QString& projectId, const QString& taskId, const QString& date,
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
    // A known project is copied with its task list emptied, and task is set only when taskId is
    // one of its tasks; an unknown project leaves both unset.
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

// Common first step of every call served from memory. The delay comes first, so a test must
// advance the clock to reach the result or failure. failNext is cleared by std::exchange so only
// one call fails, and it is checked before offline. Either throw happens before any data changes.
QCoro::Task<void> MemoryDataAccess::answer(QString call)
{
    log << call;
    if (answerDelayMs > 0)
        co_await m_clock.sleep(answerDelayMs);
    if (!failNext.isEmpty())
        throw QueryError(std::exchange(failNext, QString()));
    // The true marks the error as unreachable, the same flag ParkedCall::fail takes.
    if (offline)
        throw QueryError(QStringLiteral("ConnectionRefusedError: Connection refused"), true);
}

TimeEntry* MemoryDataAccess::find(const QString& id)
{
    for (TimeEntry& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const Project* MemoryDataAccess::project(const QString& id) const
{
    for (const Project& p : projectList)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Hours must lie in (0, 200] unless the entry has a running timer; e.g. 0 passes only with
// timerStartedAt set. A project with requireNote rejects a missing or blank note, including one of
// only spaces. An unknown project imposes no note rule.
void MemoryDataAccess::check(const TimeEntry& entry) const
{
    if (!(entry.hours > 0 && entry.hours <= 200) && !entry.timerStartedAt)
        throw QueryError(QStringLiteral("Hours must be more than 0 and no more than 200."));
    const Project* p = project(entry.projectId);
    if (p && p->requireNote && entry.description.value_or(QString()).trimmed().isEmpty())
        throw QueryError(QStringLiteral("This project needs a note on every time entry."));
}

// description and timer_started_at become JSON null when absent.
TimerRow MemoryDataAccess::rowOf(const TimeEntry& entry) const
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

// Stops every entry with a start time, not just one. Each entry's hours are recomputed by
// totalMinutes from its hours, start and now, divided by 60; then its start is cleared. Rows
// follow the order of `entries`.
QList<TimerRow> MemoryDataAccess::stopRunning()
{
    QList<TimerRow> rows;
    for (TimeEntry& entry : entries) {
        if (!entry.timerStartedAt)
            continue;
        entry.hours = double(totalMinutes(entry.hours, entry.timerStartedAt, m_clock.nowMs())) / 60.0;
        entry.timerStartedAt.reset();
        rows << rowOf(entry);
    }
    return rows;
}

// Skips answer, so answerDelayMs, failNext and offline never affect currentUser.
QCoro::Task<CurrentUserLookup> MemoryDataAccess::lookUpUser()
{
    log << QStringLiteral("currentUser");
    if (userLookup)
        co_return CurrentUserLookup(*userLookup);
    co_return CurrentUserLookup{User{userId, QStringLiteral("Ada"), QStringLiteral("ada@corvanta.com")},
                                false};
}

QCoro::Task<AppSettings> MemoryDataAccess::readSettings()
{
    co_await answer(QStringLiteral("appSettings"));
    // co_return of an lvalue moves from it in QCoro (its return_value(U&&) moves): hand out copies.
    co_return AppSettings(settings);
}

QCoro::Task<QList<Project>> MemoryDataAccess::readProjects()
{
    co_await answer(QStringLiteral("projects"));
    co_return QList<Project>(projectList);
}

QCoro::Task<QList<TimeEntry>> MemoryDataAccess::readWeek(QString user, QString first, QString last)
{
    // The log line carries the date range, unlike the other operations.
    co_await answer(QStringLiteral("timeEntries %1..%2").arg(first, last));
    QList<TimeEntry> week;
    // Dates compare as text, which orders them correctly only when all keys share one fixed-width
    // format.
    for (const TimeEntry& entry : entries)
        if (entry.userId == user && entry.date >= first && entry.date <= last)
            week << entry;
    co_return week;
}

QCoro::Task<TimeEntry> MemoryDataAccess::create(NewTimeEntry fields)
{
    co_await answer(QStringLiteral("createTimeEntry"));
    // A probe holding only the fields check reads is checked before addEntry, so a rejected entry
    // is never stored and uses up no id.
    TimeEntry entry;
    entry.projectId = fields.projectId;
    entry.hours = fields.hours;
    entry.description = fields.description;
    check(entry);
    co_return TimeEntry(
        addEntry(fields.projectId, fields.taskId, fields.date, fields.hours, fields.description));
}

QCoro::Task<TimeEntry> MemoryDataAccess::update(QString entryId, TimeEntryPatch patch)
{
    co_await answer(QStringLiteral("updateTimeEntry"));
    TimeEntry* entry = find(entryId);
    if (!entry)
        throw QueryError(QStringLiteral("That entry no longer exists."));
    // The patch goes onto a copy that is written back only after check passes, so a rejected patch
    // leaves the stored entry as it was. Patch fields that are absent keep their values.
    TimeEntry next = *entry;
    if (patch.hours)
        next.hours = *patch.hours;
    if (patch.description)
        next.description = *patch.description;
    check(next);
    *entry = next;
    co_return TimeEntry(next);
}

QCoro::Task<void> MemoryDataAccess::remove(QString entryId)
{
    co_await answer(QStringLiteral("deleteTimeEntry"));
    // Deleting an id that is not present is not an error.
    entries.removeIf([&](const TimeEntry& e) { return e.id == entryId; });
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::start(QString entryId)
{
    co_await answer(QStringLiteral("startTimer"));
    // Stopping every running timer first leaves at most one running. The started entry's row comes
    // first, then the stopped rows. If the entry was itself running, its elapsed time is added
    // before it restarts. An unknown id only stops the others.
    QList<TimerRow> rows = stopRunning();
    if (TimeEntry* entry = find(entryId)) {
        entry->timerStartedAt = timestamp(m_clock.nowMs());
        rows.prepend(rowOf(*entry));
    }
    co_return rows;
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::startNew(QString projectId, QString taskId, QString date,
                                                        std::optional<QString> description)
{
    co_await answer(QStringLiteral("startNewTimer"));
    // The empty but present start time exempts the probe from the hours rule, so only the note
    // rule can reject a new timer.
    TimeEntry probe;
    probe.projectId = projectId;
    probe.description = description;
    probe.timerStartedAt = QString();
    check(probe);
    QList<TimerRow> rows = stopRunning();
    // Starts at zero hours, which addEntry accepts because it does not check; nothing is appended
    // before the reference is used.
    TimeEntry& entry = addEntry(projectId, taskId, date, 0, description);
    entry.timerStartedAt = timestamp(m_clock.nowMs());
    rows.prepend(rowOf(entry));
    co_return rows;
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::stop()
{
    co_await answer(QStringLiteral("stopTimer"));
    co_return stopRunning();
}

QCoro::Task<QList<TimerRow>> MemoryDataAccess::setRunning(QString entryId, double hours)
{
    co_await answer(QStringLiteral("setRunningHours"));
    // An unknown id replies with no rows rather than an error. Otherwise the hours are set as
    // given and the timer restarts from now, and other running timers are left as they are.
    TimeEntry* entry = find(entryId);
    if (!entry)
        co_return {};
    entry->hours = hours;
    entry->timerStartedAt = timestamp(m_clock.nowMs());
    co_return QList<TimerRow>{rowOf(*entry)};
}

} // namespace velmora::testing
