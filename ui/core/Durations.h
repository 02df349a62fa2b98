#pragma once

#include "Records.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// Hours are doubles (1.5 is one hour thirty). A running total is counted in whole minutes. Dates are local
// QDateTimes in the machine's time zone; weeks run Monday to Sunday; day index 0 is Monday, 6 is Sunday.
// Functions that need "now" take it in milliseconds since the epoch so that the clock can be injected.

// Duration text in the given format ("decimal", "hours_minutes"; any other text is shown as decimal).
// Nothing (and a value that is not finite) gives "—".
QString formatHours(std::optional<double> hours, const QString& timeFormat);
// The hours label: as formatHours, with "h" appended in the decimal format only.
QString formatHoursWithUnit(std::optional<double> hours, const QString& timeFormat);

// Milliseconds since the epoch of an ISO 8601 timestamp such as "2026-12-14T09:30:00.123456+00:00"; a text
// without an offset is local time. Nothing when the text is not such a timestamp.
std::optional<qint64> parseTimestampMs(const QString& text);

// Stored hours in whole minutes plus the whole minutes elapsed since the timer started (never negative).
// A start text that cannot be read counts as no elapsed time.
qint64 totalMinutes(double hours, const std::optional<QString>& timerStartedAt, qint64 nowMs);
QString formatElapsed(double hours, const std::optional<QString>& timerStartedAt, qint64 nowMs,
                      const QString& timeFormat);

// What a user typed into an hours field ("1.5", "1,5", "1:30", ".5", "0x10"), or nothing.
std::optional<double> parseHoursInput(const QString& text);

// The local date-time of an instant.
QDateTime localDateTimeOf(qint64 ms);
QDateTime weekStartOf(const QDateTime& date);
QDateTime weekEndOf(const QDateTime& date);
// Calendar days, keeping the local clock time across daylight-saving changes.
QDateTime addDays(const QDateTime& date, int days);
QDateTime addWeeks(const QDateTime& date, int weeks);
// "yyyy-MM-dd" of the local calendar date.
QString toDateKey(const QDateTime& date);
QString toDateKey(const QDate& date);
int todayIndex(qint64 nowMs);
bool isDayToday(const QDateTime& weekStart, int dayIndex, qint64 nowMs);

QString monthLabel(const QDateTime& date);      // "Dec"
QString dayOfMonthLabel(const QDateTime& date); // "14"
QString dayLabel(const QDateTime& date);        // "Mon 14 Dec"

} // namespace velmora
