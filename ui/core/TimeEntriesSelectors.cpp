/*
 * Answers questions about the days of the selected week from a TimeEntriesState alone, and keeps
 * no state of its own. Each per-day function turns the day index into a date key through
 * dateKeyOfDay. It then scans every saved entry, matching on the first ten characters of the
 * entry's date. Pending rows join only in getRowsForDay. weekTotals repeats getHoursForDay for all
 * seven days, and the error and running-entry lookups read the state's fields directly.
 */
#include "TimeEntriesSelectors.h"

#include "Durations.h"

#include <algorithm>

namespace velmora {

// An index outside 0 to 6 is not rejected: addDays simply lands in the previous or next week.
QString dateKeyOfDay(const TimeEntriesState& state, int dayIndex)
{
    // Date arithmetic only: a local time built for each day would read the system's time zone each time, and
    // the day totals ask for all seven days at every tick of the clock.
    return toDateKey(state.selectedWeekStart.toLocalTime().date().addDays(dayIndex));
}

QList<TimeEntry> getEntriesForDay(const TimeEntriesState& state, int dayIndex)
{
    const QString key = dateKeyOfDay(state, dayIndex);
    QList<TimeEntry> day;
    // A stored date longer than a day key still matches, since only its first ten characters are
    // compared.
    for (const TimeEntry& entry : state.entries)
        if (entry.date.left(10) == key)
            day.append(entry);
    return day;
}

QList<DayRow> getRowsForDay(const TimeEntriesState& state, int dayIndex)
{
    const QString key = dateKeyOfDay(state, dayIndex);
    QList<DayRow> rows;
    for (const TimeEntry& entry : state.entries)
        if (entry.date.left(10) == key)
            rows.append(DayRow::fromEntry(entry));
    for (const DayRow& pending : state.pendingRows)
        if (pending.date == key)
            rows.append(pending);
    return rows;
}

double getHoursForDay(const TimeEntriesState& state, int dayIndex)
{
    const QString key = dateKeyOfDay(state, dayIndex);
    qint64 minutes = 0;
    for (const TimeEntry& entry : state.entries)
        if (entry.date.left(10) == key)
            minutes += totalMinutes(entry.hours, entry.timerStartedAt, state.now);
    // Whole minutes are summed first and divided once: entries of 30 and 60 minutes give 1.5
    // hours.
    return static_cast<double>(minutes) / 60;
}

QList<double> weekTotals(const TimeEntriesState& state)
{
    QList<double> totals;
    for (int day = 0; day < 7; ++day)
        totals.append(getHoursForDay(state, day));
    return totals;
}

QDateTime getSelectedDate(const TimeEntriesState& state)
{
    return addDays(state.selectedWeekStart, state.selectedDayIndex);
}

QString selectedDateKey(const TimeEntriesState& state)
{
    return toDateKey(getSelectedDate(state));
}

int todayIndexInWeek(const TimeEntriesState& state, qint64 nowMs)
{
    for (int day = 0; day < 7; ++day)
        if (isDayToday(state.selectedWeekStart, day, nowMs))
            return day;
    return -1;
}

bool isSelectedDayToday(const TimeEntriesState& state, qint64 nowMs)
{
    return isDayToday(state.selectedWeekStart, state.selectedDayIndex, nowMs);
}

std::optional<TimeEntry> getRunningEntry(const TimeEntriesState& state)
{
    const auto it = std::find_if(state.entries.cbegin(), state.entries.cend(),
                                 [](const TimeEntry& e) { return e.isRunning(); });
    return it == state.entries.cend() ? std::nullopt : std::optional<TimeEntry>(*it);
}

std::optional<QString> dateOfEntry(const TimeEntriesState& state, const QString& entryId)
{
    for (const TimeEntry& entry : state.entries)
        if (entry.id == entryId)
            return entry.date.left(10);
    return std::nullopt;
}

bool isWeekAnswered(const TimeEntriesState& state)
{
    return state.answeredWeekStart == state.selectedWeekStart;
}

QString errorOfSelectedDay(const TimeEntriesState& state)
{
    // No error gives empty. An error with a day shows only while that day is selected. An error
    // without a day shows on every day.
    if (!state.error || (state.errorDate && *state.errorDate != selectedDateKey(state)))
        return {};
    return *state.error;
}

} // namespace velmora
