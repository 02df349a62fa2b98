/*
 * Data-driven tests for the duration helpers: how hours print in decimal and hours:minutes form,
 * how a running timer adds to stored hours, how typed hours are read, and how local weeks, days
 * and labels are computed. Each _data slot builds named rows, and the slot of the same name
 * without _data fetches one row at a time and compares. Week and day expectations are built from
 * local wall-clock times, so they follow the machine's time zone, and a few rows hold only for
 * particular offsets from UTC.
 */
#include "ui/core/Durations.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace velmora;

namespace {

const QString kDecimal = kDecimalFormat;
const QString kClock = kHoursMinutesFormat;

// Builds a local-time QDateTime; left-out parts default to zero, so local(y, m, d) is that day's
// midnight.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Epoch milliseconds of a local wall-clock time, the form todayIndex and isDayToday take.
qint64 localMs(int y, int m, int d, int h = 0, int min = 0)
{
    return local(y, m, d, h, min).toMSecsSinceEpoch();
}

} // namespace

class TestDurations : public QObject {
    Q_OBJECT
private slots:
    // text is what formatHours returns and label what formatHoursWithUnit returns; in these rows
    // they differ only by the trailing h in decimal form.
    void formatsDurations_data()
    {
        QTest::addColumn<std::optional<double>>("hours");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");

        const auto none = std::optional<double>();
        // No value prints as an em dash in every format, with no unit attached.
        QTest::newRow("nothing, decimal") << none << kDecimal << "\u2014"
                                          << "\u2014";
        QTest::newRow("nothing, clock") << none << kClock << "\u2014"
                                        << "\u2014";
        QTest::newRow("nothing, unknown") << none << "weeks"
                                          << "\u2014"
                                          << "\u2014";
        QTest::newRow("7.5 decimal") << std::optional(7.5) << kDecimal << "7.50"
                                     << "7.50h";
        QTest::newRow("7.5 clock") << std::optional(7.5) << kClock << "7:30"
                                   << "7:30";
        // An unknown or empty format name prints the decimal digits but drops the unit.
        QTest::newRow("7.5 unknown format") << std::optional(7.5) << "weeks"
                                            << "7.50"
                                            << "7.50";
        QTest::newRow("7.5 empty format") << std::optional(7.5) << ""
                                          << "7.50"
                                          << "7.50";
        QTest::newRow("0 decimal") << std::optional(0.0) << kDecimal << "0.00"
                                   << "0.00h";
        QTest::newRow("0 clock") << std::optional(0.0) << kClock << "0:00"
                                 << "0:00";
        // -0.001 rounds to zero yet keeps its minus in both forms; negative zero keeps it only in
        // decimal form, and the clock form shows 0:00.
        QTest::newRow("-0.001 decimal") << std::optional(-0.001) << kDecimal << "-0.00"
                                        << "-0.00h";
        QTest::newRow("-0.001 clock") << std::optional(-0.001) << kClock << "-0:00"
                                      << "-0:00";
        QTest::newRow("negative zero decimal") << std::optional(-0.0) << kDecimal << "-0.00"
                                               << "-0.00h";
        QTest::newRow("negative zero clock") << std::optional(-0.0) << kClock << "0:00"
                                             << "0:00";
        QTest::newRow("grouping") << std::optional(1234.5) << kDecimal << "1,234.50"
                                  << "1,234.50h";
        QTest::newRow("millions") << std::optional(1234567.891) << kDecimal << "1,234,567.89"
                                  << "1,234,567.89h";
        QTest::newRow("negative grouping") << std::optional(-1234.5) << kDecimal << "-1,234.50"
                                           << "-1,234.50h";
        // Halves round away from zero at the printed digits even when the double lies just below
        // the half, as 1.005 and 2.675 do.
        QTest::newRow("1.005 rounds up") << std::optional(1.005) << kDecimal << "1.01"
                                         << "1.01h";
        QTest::newRow("0.125 rounds up") << std::optional(0.125) << kDecimal << "0.13"
                                         << "0.13h";
        QTest::newRow("2.675 rounds up") << std::optional(2.675) << kDecimal << "2.68"
                                         << "2.68h";
        QTest::newRow("-1.005 away from zero") << std::optional(-1.005) << kDecimal << "-1.01"
                                               << "-1.01h";
        QTest::newRow("0.0049 rounds down") << std::optional(0.0049) << kDecimal << "0.00"
                                            << "0.00h";
        // 999.995 rounds up to 1000 and so gains a group separator.
        QTest::newRow("carry into a new group") << std::optional(999.995) << kDecimal << "1,000.00"
                                                << "1,000.00h";
        QTest::newRow("tiny") << std::optional(1e-300) << kDecimal << "0.00"
                              << "0.00h";
        // Large values print all their digits, never an exponent.
        QTest::newRow("huge") << std::optional(1e21) << kDecimal << "1,000,000,000,000,000,000,000.00"
                              << "1,000,000,000,000,000,000,000.00h";
        QTest::newRow("1.5 clock") << std::optional(1.5) << kClock << "1:30"
                                   << "1:30";
        // The clock form rounds hours times 60 to whole minutes: 0.1 gives 6, and 0.999 gives
        // 59.94, so 60, carried into 1:00; 25 hours stays 25:00 with no wrap to days.
        QTest::newRow("0.1 clock") << std::optional(0.1) << kClock << "0:06"
                                   << "0:06";
        QTest::newRow("0.999 clock") << std::optional(0.999) << kClock << "1:00"
                                     << "1:00";
        QTest::newRow("25 clock") << std::optional(25.0) << kClock << "25:00"
                                  << "25:00";
        QTest::newRow("-2.5 clock") << std::optional(-2.5) << kClock << "-2:30"
                                    << "-2:30";
        // 1e308 hours times 60 lies beyond the double range, yet the expected hours field is the
        // digits of 1e308 and the minutes 00.
        const QString huge = "-" + QString::number(1e308, 'f', 0) + ":00";
        QTest::newRow("minutes beyond a double") << std::optional(-1e308) << kClock << huge << huge;
        // 0.125 hours is 7.5 minutes, which rounds up to 8.
        QTest::newRow("half minute rounds up") << std::optional(0.125) << kClock << "0:08"
                                               << "0:08";
        QTest::newRow("not finite") << std::optional(std::numeric_limits<double>::infinity()) << kDecimal
                                    << "\u2014"
                                    << "\u2014";
    }
    void formatsDurations()
    {
        QFETCH(std::optional<double>, hours);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(formatHours(hours, format), text);
        QCOMPARE(formatHoursWithUnit(hours, format), label);
    }

    // totalMinutes rounds stored hours to minutes and adds the whole minutes a valid timer start
    // has run: 1.5 hours with 30:59 elapsed gives 90 + 30 = 120, since the elapsed part is cut
    // down, not rounded.
    void countsRunningTotals_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<std::optional<QString>>("start");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<qint64>("minutes");

        const qint64 noon = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
        const auto start = std::optional<QString>(QStringLiteral("2026-12-14T12:00:00+00:00"));
        const auto none = std::optional<QString>();
        QTest::newRow("no timer") << 1.5 << none << noon << qint64(90);
        QTest::newRow("empty start") << 1.5 << std::optional<QString>(QString()) << noon << qint64(90);
        QTest::newRow("0.01 is one minute") << 0.01 << none << noon << qint64(1);
        QTest::newRow("half a minute rounds up") << 0.5 / 60 << none << noon << qint64(1);
        // Half minutes round toward positive infinity here, so -0.5 minutes gives 0, not -1.
        QTest::newRow("negative half rounds up") << -0.5 / 60 << none << noon << qint64(0);
        QTest::newRow("59 seconds") << 0.0 << start << noon + 59'000 << qint64(0);
        QTest::newRow("60 seconds") << 0.0 << start << noon + 60'000 << qint64(1);
        // A start after now adds nothing: 1 hour stays 60.
        QTest::newRow("start in the future") << 1.0 << start << noon - 5'000 << qint64(60);
        QTest::newRow("30:59 on 1.5") << 1.5 << start << noon + (30 * 60 + 59) * 1000 << qint64(120);
        QTest::newRow("Z and long fraction")
            << 0.0 << std::optional<QString>("2026-12-14T11:58:59.999999999Z") << noon << qint64(1);
        // The start is 12:00:00.5 UTC, so 60.5 seconds after noon exactly one minute has run.
        QTest::newRow("offset +01:00")
            << 0.0 << std::optional<QString>("2026-12-14T13:00:00.5+01:00") << noon + 60'500 << qint64(1);
        QTest::newRow("offset +0100")
            << 0.0 << std::optional<QString>("2026-12-14T13:00:00+0100") << noon + 60'000 << qint64(1);
        // 06:50 at -05 is 11:50 UTC and now is 12:01 UTC, eleven minutes on.
        QTest::newRow("offset -05") << 0.0 << std::optional<QString>("2026-12-14T06:50:00-05")
                                    << noon + 60'000 << qint64(11);
        // The fraction is kept: 11:00:00.123 to noon is 59:59.877, cut down to 59.
        QTest::newRow("space separator, fraction counts")
            << 0.0 << std::optional<QString>("2026-12-14 11:00:00.123+00") << noon << qint64(59);
        // With no offset the start is read as local time; the expected 2 holds only where local
        // time runs one hour ahead of UTC on that day.
        QTest::newRow("no offset is local")
            << 0.0 << std::optional<QString>("2026-12-14T13:00:00") << noon + 120'000 << qint64(2);
        // Text that is not a valid timestamp, including a 30th of February, is ignored and only
        // the stored 2 hours count.
        QTest::newRow("not a timestamp") << 2.0 << std::optional<QString>("yesterday") << noon << qint64(120);
        QTest::newRow("impossible date")
            << 2.0 << std::optional<QString>("2026-02-30T10:00:00Z") << noon << qint64(120);
    }
    void countsRunningTotals()
    {
        QFETCH(double, hours);
        QFETCH(std::optional<QString>, start);
        QFETCH(qint64, nowMs);
        QFETCH(qint64, minutes);
        QCOMPARE(totalMinutes(hours, start, nowMs), minutes);
    }

    // 1.25 hours is 75 minutes and 20:30 of timer adds 20, making 95: decimal 95/60 = 1.583 prints
    // 1.58, clock prints 1:35, and neither form carries the unit.
    void formatsRunningTotalsWithoutUnit()
    {
        const auto start = std::optional<QString>(QStringLiteral("2026-12-14T12:00:00Z"));
        const qint64 now = QDateTime(QDate(2026, 12, 14), QTime(12, 20, 30), Qt::UTC).toMSecsSinceEpoch();
        QCOMPARE(formatElapsed(1.25, start, now, kDecimal), QStringLiteral("1.58"));
        QCOMPARE(formatElapsed(1.25, start, now, kClock), QStringLiteral("1:35"));
    }

    // Rows cover trimming of Unicode spaces and a byte order mark, a single comma as decimal
    // point, exponents, unsigned 0x, 0o and 0b integers, and h:mm with one or two minute digits
    // from 0 to 59.
    void parsesTypedHours_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("hours");

        const auto none = std::optional<double>();
        QTest::newRow("empty") << "" << none;
        QTest::newRow("only spaces") << " \t\n\u00a0\u2003" << none;
        QTest::newRow("trimmed unicode spaces") << "\u00a0\t1.5\u2003\n\ufeff" << std::optional(1.5);
        QTest::newRow("inner space") << "1 5" << none;
        QTest::newRow("decimal comma") << "1,5" << std::optional(1.5);
        QTest::newRow("leading comma") << ",5" << std::optional(0.5);
        QTest::newRow("second comma") << "1,5,0" << none;
        QTest::newRow("point") << "1.5" << std::optional(1.5);
        QTest::newRow("leading point") << ".5" << std::optional(0.5);
        QTest::newRow("trailing point") << "2." << std::optional(2.0);
        QTest::newRow("exponent") << "1e1" << std::optional(10.0);
        QTest::newRow("signed exponent") << "+.5E+1" << std::optional(5.0);
        QTest::newRow("negative") << "-1.5" << std::optional(-1.5);
        QTest::newRow("unit") << "1.5h" << none;
        QTest::newRow("lone minus") << "-" << none;
        QTest::newRow("lone point") << "." << none;
        QTest::newRow("lone exponent") << "1e" << none;
        // Overflow rejects the input, while underflow reads as zero.
        QTest::newRow("too large") << "1e400" << none;
        QTest::newRow("too small reads as zero") << "1e-400" << std::optional(0.0);
        QTest::newRow("long zero fraction")
            << "0." + QString(400, QLatin1Char('0')) + "1" << std::optional(0.0);
        QTest::newRow("many digits") << QString(400, QLatin1Char('9')) << none;
        // The exponent is applied before the range is judged: 400 nines alone overflow, but with
        // e-100 they give 1e300.
        QTest::newRow("many digits, negative exponent")
            << QString(400, QLatin1Char('9')) + "e-100" << std::optional(1e300);
        QTest::newRow("too large by its mantissa") << "10e308" << none;
        // Likewise 0.001e310 is 1e307 and accepted, while 10e308 is beyond the double range.
        QTest::newRow("large exponent, small mantissa") << "0.001e310" << std::optional(1e307);
        QTest::newRow("infinity word") << "Infinity" << none;
        QTest::newRow("hex") << "0x10" << std::optional(16.0);
        QTest::newRow("hex letters") << "0XfF" << std::optional(255.0);
        QTest::newRow("octal") << "0o17" << std::optional(15.0);
        QTest::newRow("binary") << "0B101" << std::optional(5.0);
        // A sign is allowed on decimal numbers but not before a 0x, 0o or 0b prefix.
        QTest::newRow("signed hex") << "-0x10" << none;
        QTest::newRow("plus hex") << "+0x10" << none;
        QTest::newRow("empty hex") << "0x" << none;
        QTest::newRow("bad octal digit") << "0o8" << none;
        // Only ASCII digits count.
        QTest::newRow("arabic digit") << "\u0663" << none;
        QTest::newRow("h:mm") << "1:30" << std::optional(1.5);
        QTest::newRow("h:m") << "1:5" << std::optional(1 + 5 / 60.0);
        QTest::newRow("h:0m") << "1:05" << std::optional(1 + 5 / 60.0);
        QTest::newRow("0h:0m") << "01:07" << std::optional(1 + 7 / 60.0);
        // The minus applies to the whole h:mm value: -0:45 is -0.75, not -0 + 0.75.
        QTest::newRow("negative h:mm") << "-0:45" << std::optional(-0.75);
        QTest::newRow("59 minutes") << "1:59" << std::optional(1 + 59 / 60.0);
        QTest::newRow("60 minutes") << "1:60" << none;
        QTest::newRow("three minute digits") << "1:005" << none;
        QTest::newRow("no minutes") << "1:" << none;
        QTest::newRow("no hours") << ":30" << none;
        // Unlike decimal input, h:mm takes a leading minus but no plus.
        QTest::newRow("plus h:mm") << "+1:30" << none;
        QTest::newRow("comma in h:mm") << "1,5:30" << none;
        QTest::newRow("two colons") << "1:30:00" << none;
        QTest::newRow("spaced h:mm") << "  2:15 " << std::optional(2.25);
    }
    void parsesTypedHours()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, hours);
        const auto parsed = parseHoursInput(typed);
        // A value must come back exactly when one is expected before the numbers are compared.
        QCOMPARE(parsed.has_value(), hours.has_value());
        if (hours)
            QCOMPARE(*parsed, *hours);
    }

    // weekStartOf gives local midnight of the Monday and weekEndOf the last millisecond of the
    // Sunday, so a Sunday belongs to the week that began six days earlier and a week can span a
    // new year.
    void weeksRunMondayToSunday_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");

        QTest::newRow("Sunday evening")
            << local(2026, 12, 20, 21, 15) << local(2026, 12, 14) << local(2026, 12, 20, 23, 59, 59, 999);
        QTest::newRow("Monday morning")
            << local(2026, 12, 14, 0, 0) << local(2026, 12, 14) << local(2026, 12, 20, 23, 59, 59, 999);
        QTest::newRow("Wednesday noon")
            << local(2026, 12, 16, 12, 0) << local(2026, 12, 14) << local(2026, 12, 20, 23, 59, 59, 999);
        QTest::newRow("across new year")
            << local(2026, 1, 1, 9, 0) << local(2025, 12, 29) << local(2026, 1, 4, 23, 59, 59, 999);
        QTest::newRow("spring forward Sunday")
            << local(2026, 3, 29, 3, 30) << local(2026, 3, 23) << local(2026, 3, 29, 23, 59, 59, 999);
        QTest::newRow("fall back Sunday")
            << local(2026, 10, 25, 2, 30) << local(2026, 10, 19) << local(2026, 10, 25, 23, 59, 59, 999);
        // A UTC input is turned into local time first: expecting the following week means 23:30
        // UTC on that Sunday is already Monday locally, which holds only where local time is at
        // least 30 minutes ahead of UTC.
        QTest::newRow("given in UTC") << QDateTime(QDate(2026, 12, 20), QTime(23, 30), Qt::UTC)
                                      << local(2026, 12, 21) << local(2026, 12, 27, 23, 59, 59, 999);
    }
    void weeksRunMondayToSunday()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QCOMPARE(weekStartOf(date), start);
        QCOMPARE(weekEndOf(date), end);
        // The result is in local time even when the input was UTC.
        QCOMPARE(weekStartOf(date).timeSpec(), Qt::LocalTime);
    }

    // Each week start is stepped through seven days to check that addDays lands on midnight every
    // time, even in a week with a clock change, and that the date keys follow the calendar.
    void daysOfADaylightSavingWeekAreSevenMidnights_data()
    {
        QTest::addColumn<QDateTime>("weekStart");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("March") << local(2026, 3, 23)
                               << QStringList{"2026-03-23", "2026-03-24", "2026-03-25", "2026-03-26",
                                              "2026-03-27", "2026-03-28", "2026-03-29"};
        QTest::newRow("October") << local(2026, 10, 19)
                                 << QStringList{"2026-10-19", "2026-10-20", "2026-10-21", "2026-10-22",
                                                "2026-10-23", "2026-10-24", "2026-10-25"};
        QTest::newRow("new year") << local(2025, 12, 29)
                                  << QStringList{"2025-12-29", "2025-12-30", "2025-12-31", "2026-01-01",
                                                 "2026-01-02", "2026-01-03", "2026-01-04"};
    }
    void daysOfADaylightSavingWeekAreSevenMidnights()
    {
        QFETCH(QDateTime, weekStart);
        QFETCH(QStringList, keys);
        QStringList seen;
        for (int d = 0; d < 7; ++d) {
            const QDateTime day = addDays(weekStart, d);
            QCOMPARE(day.time(), QTime(0, 0));
            seen << toDateKey(day);
        }
        QCOMPARE(seen, keys);
        // addWeeks must equal the calendar date seven days on at midnight, -1 must undo it, and
        // the week's last day must map back to the same start.
        const QDateTime next = addWeeks(weekStart, 1);
        QCOMPARE(next, QDateTime(weekStart.date().addDays(7), QTime(0, 0)));
        QCOMPARE(addWeeks(next, -1), weekStart);
        QCOMPARE(weekStartOf(addDays(weekStart, 6)), weekStart);
    }

    // todayIndex counts from 0 on Monday to 6 on Sunday by the local date of nowMs, so 00:30 on
    // Monday is 0 and 23:59 on Saturday is 5.
    void todayComesFromTheLocalDate_data()
    {
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<int>("index");
        QTest::newRow("Sunday") << localMs(2026, 12, 20, 18, 0) << 6;
        QTest::newRow("Monday just after local midnight") << localMs(2026, 12, 14, 0, 30) << 0;
        QTest::newRow("Saturday") << localMs(2026, 12, 19, 23, 59) << 5;
        QTest::newRow("spring forward Sunday") << localMs(2026, 3, 29, 12, 0) << 6;
    }
    void todayComesFromTheLocalDate()
    {
        QFETCH(qint64, nowMs);
        QFETCH(int, index);
        QCOMPARE(todayIndex(nowMs), index);
        // isDayToday must hold for that one index of the current week and for no day of the next.
        const QDateTime weekStart = weekStartOf(localDateTimeOf(nowMs));
        for (int d = 0; d < 7; ++d)
            QCOMPARE(isDayToday(weekStart, d, nowMs), d == index);
        QVERIFY(!isDayToday(addWeeks(weekStart, 1), index, nowMs));
    }

    // Labels use English short weekday and month names and the day of month without a leading
    // zero; date keys pad the year to four digits, so year 987 is written 0987.
    void labelsDates()
    {
        QCOMPARE(dayLabel(local(2026, 12, 14, 10, 0)), QStringLiteral("Mon 14 Dec"));
        QCOMPARE(dayLabel(local(2026, 3, 1)), QStringLiteral("Sun 1 Mar"));
        QCOMPARE(monthLabel(local(2026, 9, 5)), QStringLiteral("Sep"));
        QCOMPARE(dayOfMonthLabel(local(2026, 9, 5)), QStringLiteral("5"));
        QCOMPARE(dayOfMonthLabel(local(2026, 9, 30)), QStringLiteral("30"));
        QCOMPARE(toDateKey(local(987, 2, 3)), QStringLiteral("0987-02-03"));
        const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(monthLabel(local(2026, m, 1)), months[m - 1]);
    }
};

QTEST_GUILESS_MAIN(TestDurations)
#include "test_durations.moc"
