/*
 * Builds a TimeEntry from the columns a timer row carries. Each identifier is turned into text
 * whatever its JSON type. When the row names no project or task, the given project's and task's
 * ids fill in, and both picked records are attached as given.
 */
#include "TimerRowEntry.h"

#include <QJsonValue>

namespace velmora {
namespace {

// Identifiers are opaque: the backend may send them as text or as numbers.
QString text(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // Numbers print with 17 significant digits, so an integral id keeps all its digits and has no
    // fraction: 17 becomes "17".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    // Null, missing, boolean, array and object values all give an empty string, which the caller
    // treats as absent.
    return {};
}

} // namespace

TimeEntry timeEntryFromTimerRow(const TimerRow& row, const Project& project, const Task& task)
{
    const QJsonObject& columns = row.columns;
    const QJsonValue description = columns.value(QStringLiteral("description"));
    TimeEntry entry;
    entry.id = row.id;
    entry.userId = text(columns.value(QStringLiteral("userId")));
    entry.projectId = text(columns.value(QStringLiteral("projectId")));
    entry.taskId = text(columns.value(QStringLiteral("taskId")));
    // Only the first ten characters are kept, so any longer value, such as one with a time part,
    // is cut; a shorter value stays whole.
    entry.date = text(columns.value(QStringLiteral("date"))).left(10);
    entry.hours = row.hours;
    if (description.isString())
        entry.description = description.toString();
    entry.isBillable = columns.value(QStringLiteral("isBillable")).toBool();
    entry.createdAt = text(columns.value(QStringLiteral("createdAt")));
    entry.timerStartedAt = row.timerStartedAt;
    // An empty id here, from a missing or non-text column, falls back to the picked project's id.
    if (entry.projectId.isEmpty())
        entry.projectId = project.id;
    if (entry.taskId.isEmpty())
        entry.taskId = task.id;
    entry.project = project;
    entry.task = task;
    return entry;
}

} // namespace velmora
