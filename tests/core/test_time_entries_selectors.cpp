// What the views and the tray read from the time-entries state, as pure functions of a state value.
#include "ui/core/Durations.h"
#include "ui/core/TimeEntriesSelectors.h"

#include <QTest>

using namespace velmora;

namespace {

// Converts a local wall-clock time to epoch milliseconds, so the now values follow the test's time
// zone.
qint64 localMs(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min)).toMSecsSinceEpoch();
}

// Builds a state whose selected week starts at local midnight of the given Monday, with one day
// picked by its index from 0.
TimeEntriesState weekOf(QDate monday, int dayIndex = 0)
{
    TimeEntriesState state;
    state.selectedWeekStart = monday.startOfDay();
    state.selectedDayIndex = dayIndex;
    return state;
}

// Passing a start time is what makes the entry count as running below.
TimeEntry entry(const QString& id, const QString& date, double hours, std::optional<QString> startedAt = {})
{
    TimeEntry e;
    e.id = id;
    e.date = date;
    e.hours = hours;
    e.timerStartedAt = std::move(startedAt);
    return e;
}

} // namespace

class TestTimeEntriesSelectors : public QObject {
    Q_OBJECT
private slots:
    // Weeks whose Sunday changes the clocks (TZ is Berlin): every day keeps its calendar date.
    void daysOfAWeekAcrossAClockChange_data()
    {
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("clocks go forward")
            << QDate(2026, 3, 23) << QStringList{"2026-03-23", "2026-03-24", "2026-03-25", "2026-03-26",
                                                 "2026-03-27", "2026-03-28", "2026-03-29"};
        QTest::newRow("clocks go back")
            << QDate(2026, 10, 19) << QStringList{"2026-10-19", "2026-10-20", "2026-10-21", "2026-10-22",
                                                  "2026-10-23", "2026-10-24", "2026-10-25"};
        QTest::newRow("across the year")
            << QDate(2026, 12, 28) << QStringList{"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31",
                                                  "2027-01-01", "2027-01-02", "2027-01-03"};
    }
    void daysOfAWeekAcrossAClockChange()
    {
        QFETCH(QDate, monday);
        QFETCH(QStringList, keys);
        for (int day = 0; day < 7; ++day) {
            const TimeEntriesState state = weekOf(monday, day);
            // Each index maps to its own calendar date and to that date's midnight, even on the
            // 23- and 25-hour days.
            QCOMPARE(dateKeyOfDay(state, day), keys.at(day));
            QCOMPARE(selectedDateKey(state), keys.at(day));
            QCOMPARE(getSelectedDate(state).time(), QTime(0, 0));
        }
    }

    void whereTodayIsInTheSelectedWeek_data()
    {
        QTest::addColumn<QDate>("monday");
        QTest::addColumn<int>("selected");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("todayIndex");
        QTest::addColumn<bool>("selectedIsToday");
        // A Monday-to-Sunday week; the now values fall inside it, at its edges and just outside
        // it.
        const QDate week(2026, 12, 14);
        QTest::newRow("Wednesday selected") << week << 2 << localMs(2026, 12, 16, 10, 0) << 2 << true;
        QTest::newRow("another day selected") << week << 4 << localMs(2026, 12, 16, 10, 0) << 2 << false;
        QTest::newRow("Monday's first minute") << week << 0 << localMs(2026, 12, 14, 0, 0) << 0 << true;
        QTest::newRow("Sunday's last minute") << week << 6 << localMs(2026, 12, 20, 23, 59) << 6 << true;
        // Outside the selected week the index is -1, and no selected day counts as today.
        QTest::newRow("next week's Monday") << week << 0 << localMs(2026, 12, 21, 0, 0) << -1 << false;
        QTest::newRow("the week before") << week << 6 << localMs(2026, 12, 13, 23, 59) << -1 << false;
    }
    void whereTodayIsInTheSelectedWeek()
    {
        QFETCH(QDate, monday);
        QFETCH(int, selected);
        QFETCH(qint64, now);
        QFETCH(int, todayIndex);
        QFETCH(bool, selectedIsToday);
        const TimeEntriesState state = weekOf(monday, selected);
        QCOMPARE(todayIndexInWeek(state, now), todayIndex);
        // The selected day is today only when today lies in the week and its index equals the
        // selected one.
        QCOMPARE(isSelectedDayToday(state, now), selectedIsToday);
    }

    // A failure shows on the day it concerns, and everywhere when it concerns the whole week.
    void aFailureShowsOnTheDayItConcerns_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("errorDate");
        QTest::addColumn<QString>("shown");
        // With no error at all, the selector yields an empty string.
        QTest::newRow("none") << QString() << QString() << QString();
        // No errorDate means the error concerns the whole week and shows on whichever day is
        // selected.
        QTest::newRow("whole week") << "Failed to fetch entries" << QString() << "Failed to fetch entries";
        QTest::newRow("selected day") << "Could not delete that entry"
                                      << "2026-12-15"
                                      << "Could not delete that entry";
        QTest::newRow("another day") << "Could not delete that entry"
                                     << "2026-12-16" << QString();
        // Matching is on the full date, so the same weekday one week later does not show the
        // error.
        QTest::newRow("same day, another week") << "Could not delete that entry"
                                                << "2026-12-22" << QString();
    }
    void aFailureShowsOnTheDayItConcerns()
    {
        QFETCH(QString, error);
        QFETCH(QString, errorDate);
        QFETCH(QString, shown);
        // Index 1 selects the Tuesday, the day the matching row names.
        TimeEntriesState state = weekOf(QDate(2026, 12, 14), 1);
        if (!error.isEmpty())
            state.error = error;
        if (!errorDate.isEmpty())
            state.errorDate = errorDate;
        QCOMPARE(errorOfSelectedDay(state), shown);
    }

    // Each day adds whole minutes of its own saved entries at the state's `now`; a running entry grows its
    // day only, the first running entry is the one the tray shows, and pending rows count for nothing.
    void weekTotalsAtTheStatesNow()
    {
        TimeEntriesState state = weekOf(QDate(2026, 12, 14));
        // The Monday entry's date carries a time part yet still counts for Monday, and the entry
        // dated the following week falls outside the totals.
        state.entries = {entry("mon", "2026-12-14T00:00:00", 1.5), entry("tue", "2026-12-15", 0.25),
                         entry("wed", "2026-12-16", 1, QStringLiteral("2026-12-16T09:00:00+00:00")),
                         entry("later", "2026-12-16", 2, QStringLiteral("2026-12-16T09:30:00+00:00")),
                         entry("next week", "2026-12-21", 8)};
        // The pending row's three hours do not appear in Tuesday's 0.25.
        state.pendingRows = {DayRow{.id = "pending-1", .date = "2026-12-15", .hours = 3}};
        state.now = localMs(2026, 12, 16, 10, 45); // 09:45 UTC: 45 and 15 minutes elapsed
        // Wednesday adds 1 + 0.75 for the first running entry and 2 + 0.25 for the second, giving
        // 4.0.
        QCOMPARE(weekTotals(state), (QList<double>{1.5, 0.25, 4.0, 0, 0, 0, 0}));
        QCOMPARE(getRunningEntry(state)->id, QStringLiteral("wed"));
        // An entry's date is returned without its time part, and an unknown id gives nothing.
        QCOMPARE(dateOfEntry(state, "mon"), std::optional<QString>("2026-12-14"));
        QCOMPARE(dateOfEntry(state, "gone"), std::optional<QString>());

        state.entries.removeIf([](const TimeEntry& e) { return e.isRunning(); });
        QVERIFY(!getRunningEntry(state));
        // With its running entries removed, Wednesday has no saved hours left and sums to 0.
        QCOMPARE(getHoursForDay(state, 2), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestTimeEntriesSelectors)
#include "test_time_entries_selectors.moc"
