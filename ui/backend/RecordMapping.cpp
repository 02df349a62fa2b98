/*
 * Builds Project, TimeEntry, TimerRow and User records from backend JSON rows, reading each column
 * by name. Nested objects, such as a project's client and tasks or an entry's project and task, go
 * through the same builders. A missing nested object therefore yields a record of empty fields,
 * not an error.
 */
#include "RecordMapping.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora {

namespace {

// Only a JSON string counts: null, a missing key or a number all give nullopt.
std::optional<QString> optionalText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

Client clientFromRow(const QJsonObject& row)
{
    return Client{.id = idText(row.value(QLatin1String("id"))),
                  .name = row.value(QLatin1String("name")).toString(),
                  .color = row.value(QLatin1String("color")).toString()};
}

Task taskFromRow(const QJsonObject& row)
{
    return Task{.id = idText(row.value(QLatin1String("id"))),
                .name = row.value(QLatin1String("name")).toString()};
}

// Active tasks only, by sortOrder; tasks with equal sortOrder keep the order the backend sent.
QList<Task> activeTasksInOrder(const QJsonValue& tasks)
{
    QList<QJsonObject> active;
    // A tasks value that is not an array converts to an empty one, which gives no tasks.
    for (const QJsonValue& task : tasks.toArray()) {
        const QJsonObject row = task.toObject();
        if (row.value(QLatin1String("isActive")).toBool())
            active.append(row);
    }
    // A missing or non-numeric sortOrder reads as 0, which places such tasks before any task with
    // a positive order.
    std::stable_sort(active.begin(), active.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QLatin1String("sortOrder")).toDouble() <
               b.value(QLatin1String("sortOrder")).toDouble();
    });
    QList<Task> out;
    out.reserve(active.size());
    for (const QJsonObject& row : active)
        out.append(taskFromRow(row));
    return out;
}

void readEntryColumns(const QJsonObject& row, TimeEntry& entry)
{
    entry.id = idText(row.value(QLatin1String("id")));
    entry.userId = idText(row.value(QLatin1String("userId")));
    entry.projectId = idText(row.value(QLatin1String("projectId")));
    entry.taskId = idText(row.value(QLatin1String("taskId")));
    // Only the first ten characters are kept, which cuts a timestamp down to its date part.
    entry.date = row.value(QLatin1String("date")).toString().left(10);
    entry.hours = hoursFrom(row.value(QLatin1String("hours")));
    entry.description = optionalText(row.value(QLatin1String("description")));
    entry.isBillable = row.value(QLatin1String("isBillable")).toBool();
    entry.createdAt = row.value(QLatin1String("createdAt")).toString();
    entry.timerStartedAt = optionalText(row.value(QLatin1String("timer_started_at")));
}

} // namespace

QString idText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // toInteger gives the fallback when the double is not an exact whole number in qint64
        // range. For example, 42.0 gives "42", but 1.5 falls through and gives "1.5".
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min())
            return QString::number(whole);
        return QString::number(value.toDouble(), 'g', 17);
    }
    // Null, booleans, arrays and objects give an empty id.
    return {};
}

double hoursFrom(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    // Text such as " 7.5 " reads as 7.5 after trimming, and anything that will not parse,
    // including null or a missing key, gives 0.
    const double hours = value.toString().trimmed().toDouble(&ok);
    return ok ? hours : 0;
}

Project projectFromRow(const QJsonObject& row)
{
    return Project{.id = idText(row.value(QLatin1String("id"))),
                   .name = row.value(QLatin1String("name")).toString(),
                   .color = optionalText(row.value(QLatin1String("color"))),
                   .status = row.value(QLatin1String("status")).toString(),
                   .requireNote = row.value(QLatin1String("require_note")).toBool(),
                   .client = clientFromRow(row.value(QLatin1String("client")).toObject()),
                   .tasks = activeTasksInOrder(row.value(QLatin1String("tasks")))};
}

TimeEntry timeEntryFromRow(const QJsonObject& row)
{
    TimeEntry entry;
    readEntryColumns(row, entry);
    entry.project = projectFromRow(row.value(QLatin1String("project")).toObject());
    entry.task = taskFromRow(row.value(QLatin1String("task")).toObject());
    return entry;
}

TimerRow timerRowFromRow(const QJsonObject& row)
{
    return TimerRow{.id = idText(row.value(QLatin1String("id"))),
                    .hours = hoursFrom(row.value(QLatin1String("hours"))),
                    .timerStartedAt = optionalText(row.value(QLatin1String("timer_started_at"))),
                    .columns = row};
}

User userFromRow(const QJsonObject& row)
{
    return User{.id = idText(row.value(QLatin1String("id"))),
                .name = row.value(QLatin1String("name")).toString(),
                .email = row.value(QLatin1String("email")).toString()};
}

} // namespace velmora
