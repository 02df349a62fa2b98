#pragma once

#include "DayRow.h"
#include "Records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct TimeEntriesState {
    QList<TimeEntry> entries;    // the loaded week, in load order, later additions at the end
    QList<DayRow> pendingRows;   // added and not yet saved, of any date, in the order added
    QDateTime selectedWeekStart; // local Monday 00:00
    int selectedDayIndex = 0;    // Monday 0 … Sunday 6
    bool isLoading = false;
    // The week whose load last answered, with entries or with a failure; none before the first answer and
    // once another week is selected.
    std::optional<QDateTime> answeredWeekStart;
    std::optional<QString> error;
    std::optional<QString> errorDate; // date key of the day the failure concerns; none: the whole week
    qint64 now = 0; // ms since the epoch; moves with the one-second clock while an entry runs

    bool operator==(const TimeEntriesState&) const = default;
};

// A change that is only a tick of the clock: what depends on the time alone need be read again.
inline bool onlyTheClockMoved(const TimeEntriesState& next, const TimeEntriesState& previous)
{
    if (next.now == previous.now)
        return false;
    TimeEntriesState ticked = previous;
    ticked.now = next.now;
    return ticked == next;
}

} // namespace velmora
