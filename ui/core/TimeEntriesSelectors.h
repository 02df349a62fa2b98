#pragma once

#include "DayRow.h"
#include "TimeEntriesState.h"
#include "ui/core/Records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What the time-entries state says about its days, as pure functions of the state: the store, the views and
// the tray read the same answers. Day indexes are 0 (Monday) to 6 (Sunday) of the selected week.

// "yyyy-MM-dd" of a day of the selected week.
QString dateKeyOfDay(const TimeEntriesState& state, int dayIndex);
// The saved entries of the day (their date cut to its first ten characters), in the order of the entries.
QList<TimeEntry> getEntriesForDay(const TimeEntriesState& state, int dayIndex);
// The day's saved entries as rows, then the pending rows of that date in the order added.
QList<DayRow> getRowsForDay(const TimeEntriesState& state, int dayIndex);
// The day's total in hours at the state's `now`: whole minutes of its saved entries, a running one with its
// elapsed time; pending rows do not count.
double getHoursForDay(const TimeEntriesState& state, int dayIndex);
// The seven day totals of the selected week, Monday first.
QList<double> weekTotals(const TimeEntriesState& state);

QDateTime getSelectedDate(const TimeEntriesState& state);
QString selectedDateKey(const TimeEntriesState& state);
// Index of the day of nowMs in the selected week, or -1 when the week does not hold it.
int todayIndexInWeek(const TimeEntriesState& state, qint64 nowMs);
bool isSelectedDayToday(const TimeEntriesState& state, qint64 nowMs);

// The first entry whose timer runs.
std::optional<TimeEntry> getRunningEntry(const TimeEntriesState& state);
// The date key of a loaded entry.
std::optional<QString> dateOfEntry(const TimeEntriesState& state, const QString& entryId);
// Whether the selected week has had an answer to a load, entries or a failure.
bool isWeekAnswered(const TimeEntriesState& state);
// The last failure when it concerns the selected day or the whole week; empty otherwise.
QString errorOfSelectedDay(const TimeEntriesState& state);

} // namespace velmora
