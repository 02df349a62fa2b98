/*
 * Implements the Queries operations with RestClient's request builder. List reads throw QueryError
 * on a failed result and map each row with a row function. Writes that return their row go through
 * writtenEntry. Timer operations call server functions through callTimerFunction and map the rows
 * returned. currentUser and appSettings report failures in their returned value instead of
 * throwing QueryError.
 */
#include "DataAccess.h"

#include "QueryErrorMessage.h"
#include "RecordMapping.h"
#include "RestClient.h"

#include <QJsonArray>

namespace velmora {

// Each alias:Table!key(...) names the foreign key the join follows, so the embedding is
// unambiguous.
const QString DataAccess::kProjectColumns =
    QStringLiteral("id,name,color,status,require_note,"
                   "client:Client!Project_clientId_fkey(id,name,color),"
                   "tasks:Task!Task_projectId_fkey(id,name,isActive,sortOrder)");

// An entry embeds the full project column list, so its project arrives with its client and tasks.
const QString DataAccess::kEntryColumns =
    QStringLiteral("id,userId,projectId,taskId,date,hours,description,isBillable,createdAt,timer_started_at,"
                   "project:Project!TimeEntry_projectId_fkey(") +
    kProjectColumns + QStringLiteral("),task:Task!TimeEntry_projectId_taskId_fkey(id,name)");

namespace {

const QString kTimeEntryTable = QStringLiteral("TimeEntry");

void throwOnError(const RestResult& result, const QString& fallback)
{
    if (result.error)
        throw QueryError(queryErrorMessage(*result.error, fallback), backendUnreachable(result));
}

template <typename Record>
QList<Record> recordsFrom(const RestResult& result, Record (*fromRow)(const QJsonObject&))
{
    QList<Record> records;
    // A result with no data gives an empty list, not an error.
    if (!result.data)
        return records;
    const QJsonArray rows = result.data->toArray();
    records.reserve(rows.size());
    for (const QJsonValue& row : rows)
        records.append(fromRow(row.toObject()));
    return records;
}

// A write that returns its row: the row, or the fallback failure when the answer carried none.
TimeEntry writtenEntry(const RestResult& result, const QString& fallback)
{
    throwOnError(result, fallback);
    // A successful write without a row is still a failure, reported with the fallback text.
    if (!result.data || !result.data->isObject())
        throw QueryError(fallback);
    return timeEntryFromRow(result.data->toObject());
}

OrderedJson textOrNull(const std::optional<QString>& text)
{
    // nullopt becomes JSON null, which lets a description be cleared.
    return text ? OrderedJson(text->toStdString()) : OrderedJson(nullptr);
}

} // namespace

DataAccess::DataAccess(RestClient& rest, AuthUserSource& authUsers) : m_rest(rest), m_authUsers(authUsers) {}

QCoro::Task<CurrentUserLookup> DataAccess::currentUser()
{
    // Only an answer that there is no such user or row means "no access": every failure leaves access
    // unknown.
    AuthUserLookup auth;
    try {
        auth = co_await m_authUsers.getUser();
    } catch (const std::exception&) {
        co_return CurrentUserLookup{.couldNotCheck = true}; // the keychain said nothing about access
    }
    // Without a user id, couldNotCheck tells apart "signed out" and "auth could not be asked".
    if (!auth.userId)
        co_return CurrentUserLookup{.couldNotCheck = auth.couldNotCheck};

    const RestResult result = co_await m_rest.from(QStringLiteral("User"))
                                  .select(QStringLiteral("id,name,email"))
                                  .eq(QStringLiteral("id"), *auth.userId)
                                  .maybeSingle()
                                  .send();
    // A failed request leaves access unknown instead of denied.
    if (result.error)
        co_return CurrentUserLookup{.couldNotCheck = true};
    // maybeSingle with no matching row gives no object: this is the "no access" answer, with
    // couldNotCheck left false.
    if (!result.data || !result.data->isObject())
        co_return CurrentUserLookup{};
    co_return CurrentUserLookup{.user = userFromRow(result.data->toObject())};
}

QCoro::Task<AppSettings> DataAccess::appSettings()
{
    const RestResult result = co_await m_rest.from(QStringLiteral("app_settings"))
                                  .select(QStringLiteral("time_format"))
                                  .maybeSingle()
                                  .send();
    AppSettings settings;
    // Any failure, or a time_format that is not a string, leaves the default AppSettings.
    if (result.ok() && result.data && result.data->isObject()) {
        const QJsonValue format = result.data->toObject().value(QLatin1String("time_format"));
        if (format.isString())
            settings.timeFormat = format.toString();
    }
    co_return settings;
}

QCoro::Task<QList<Project>> DataAccess::projects()
{
    // Only active projects, sorted by name.
    const RestResult result = co_await m_rest.from(QStringLiteral("Project"))
                                  .select(kProjectColumns)
                                  .eq(QStringLiteral("status"), QStringLiteral("active"))
                                  .order(QStringLiteral("name"))
                                  .send();
    throwOnError(result, QStringLiteral("Could not load projects"));
    co_return recordsFrom(result, &projectFromRow);
}

QCoro::Task<QList<TimeEntry>> DataAccess::timeEntries(QString userId, QString firstDateKey,
                                                      QString lastDateKey)
{
    // Both date bounds are inclusive. Rows are sorted by date, then by creation time within a
    // date.
    const RestResult result = co_await m_rest.from(kTimeEntryTable)
                                  .select(kEntryColumns)
                                  .eq(QStringLiteral("userId"), userId)
                                  .gte(QStringLiteral("date"), firstDateKey)
                                  .lte(QStringLiteral("date"), lastDateKey)
                                  .order(QStringLiteral("date"))
                                  .order(QStringLiteral("createdAt"))
                                  .send();
    throwOnError(result, QStringLiteral("Could not load your time"));
    co_return recordsFrom(result, &timeEntryFromRow);
}

QCoro::Task<TimeEntry> DataAccess::createTimeEntry(NewTimeEntry entry)
{
    OrderedJson record = {{"userId", entry.userId.toStdString()},
                          {"projectId", entry.projectId.toStdString()},
                          {"taskId", entry.taskId.toStdString()},
                          {"date", entry.date.toStdString()},
                          {"hours", entry.hours}};
    // An absent description is left out of the insert instead of being sent as null.
    if (entry.description)
        record["description"] = entry.description->toStdString();

    const RestResult result =
        co_await m_rest.from(kTimeEntryTable).insert(std::move(record)).select(kEntryColumns).single().send();
    co_return writtenEntry(result, QStringLiteral("Could not save that entry"));
}

QCoro::Task<TimeEntry> DataAccess::updateTimeEntry(QString entryId, TimeEntryPatch patch)
{
    // Only the fields set in the patch are sent; an empty patch sends an empty object.
    OrderedJson body = OrderedJson::object();
    if (patch.hours)
        body["hours"] = *patch.hours;
    // The outer optional says whether to change the description; an inner nullopt clears it to
    // null.
    if (patch.description)
        body["description"] = textOrNull(*patch.description);

    const RestResult result = co_await m_rest.from(kTimeEntryTable)
                                  .update(std::move(body))
                                  .eq(QStringLiteral("id"), entryId)
                                  .select(kEntryColumns)
                                  .single()
                                  .send();
    co_return writtenEntry(result, QStringLiteral("Could not update that entry"));
}

QCoro::Task<void> DataAccess::deleteTimeEntry(QString entryId)
{
    const RestResult result =
        co_await m_rest.from(kTimeEntryTable).deleteRows().eq(QStringLiteral("id"), entryId).send();
    throwOnError(result, QStringLiteral("Could not delete that entry"));
}

QCoro::Task<QList<TimerRow>> DataAccess::callTimerFunction(QString function, OrderedJson arguments,
                                                           QString fallback)
{
    const RestResult result = co_await m_rest.rpc(function, std::move(arguments)).send();
    throwOnError(result, fallback);
    co_return recordsFrom(result, &timerRowFromRow);
}

// Not a coroutine itself: the arguments are converted before the call, and the task from
// callTimerFunction is returned unawaited.
QCoro::Task<QList<TimerRow>> DataAccess::startTimer(QString entryId)
{
    return callTimerFunction(QStringLiteral("start_timer"), {{"p_entry_id", entryId.toStdString()}},
                             QStringLiteral("Could not start that timer"));
}

QCoro::Task<QList<TimerRow>> DataAccess::startNewTimer(QString projectId, QString taskId, QString date,
                                                       std::optional<QString> description)
{
    return callTimerFunction(QStringLiteral("start_new_timer"),
                             {{"p_project_id", projectId.toStdString()},
                              {"p_task_id", taskId.toStdString()},
                              {"p_date", date.toStdString()},
                              {"p_description", textOrNull(description)}},
                             QStringLiteral("Could not start that timer"));
}

QCoro::Task<QList<TimerRow>> DataAccess::stopTimer(std::optional<QString> userId)
{
    OrderedJson arguments = OrderedJson::object();
    // Without a user id the function receives an empty argument object.
    if (userId)
        arguments["p_user_id"] = userId->toStdString();
    return callTimerFunction(QStringLiteral("stop_timer"), std::move(arguments),
                             QStringLiteral("Could not stop the timer"));
}

QCoro::Task<QList<TimerRow>> DataAccess::setRunningHours(QString entryId, double hours)
{
    return callTimerFunction(QStringLiteral("set_running_hours"),
                             {{"p_entry_id", entryId.toStdString()}, {"p_hours", hours}},
                             QStringLiteral("Could not update that timer"));
}

} // namespace velmora
