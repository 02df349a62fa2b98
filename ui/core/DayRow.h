#pragma once

#include "Records.h"

#include <QString>

#include <optional>

namespace velmora {

// One row of a day's list: a saved entry cut to these fields, or a pending row that exists only here until
// the user saves it.
struct DayRow {
    QString id;
    QString projectId;
    QString taskId;
    QString date; // date key
    double hours = 0;
    std::optional<QString> description;
    std::optional<QString> timerStartedAt;
    Project project;
    Task task;
    bool operator==(const DayRow&) const = default;

    static DayRow fromEntry(const TimeEntry& entry)
    {
        return DayRow{entry.id,          entry.projectId,      entry.taskId,  entry.date, entry.hours,
                      entry.description, entry.timerStartedAt, entry.project, entry.task};
    }
};

// A note of only white space, as another client may write, is no note.
inline bool hasNote(const std::optional<QString>& description)
{
    return description && !description->trimmed().isEmpty();
}

// The row's project asks for a note on every entry and the row has none yet.
inline bool needsNote(const DayRow& row)
{
    return row.project.requireNote && !hasNote(row.description);
}

inline const QString kPendingRowPrefix = QStringLiteral("pending-");

inline bool isPendingRow(const QString& id)
{
    return id.startsWith(kPendingRowPrefix);
}

// The fields of a pending row to change; the others stay as they are.
struct DayRowPatch {
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    std::optional<QString> date;
    std::optional<double> hours;
    std::optional<std::optional<QString>> description;
    std::optional<Project> project;
    std::optional<Task> task;

    void applyTo(DayRow& row) const
    {
        if (projectId)
            row.projectId = *projectId;
        if (taskId)
            row.taskId = *taskId;
        if (date)
            row.date = *date;
        if (hours)
            row.hours = *hours;
        if (description)
            row.description = *description;
        if (project)
            row.project = *project;
        if (task)
            row.task = *task;
    }
};

} // namespace velmora
