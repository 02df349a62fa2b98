// Prints what the time-tracking core costs on the paths that run on every redraw and every clock tick.
#include "StoreTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/core/Durations.h"
#include "ui/core/TimeEntriesStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace velmora;

namespace {

// Runs work once per round with the round index, then divides the total elapsed nanoseconds by
// rounds, so loop and lambda-call overhead are folded into the figure; 20000 rounds in 40 ms
// prints 2000 ns/call.
template <typename Work> void measure(const char* name, int rounds, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work(i);
    const double nsPerCall = static_cast<double>(timer.nsecsElapsed()) / rounds;
    std::printf("%-44s %10.0f ns/call\n", name, nsPerCall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The clock stands still at 10:00 on the Wednesday of the loaded week and moves only when
    // advance is called, so every run times the same state.
    testing::ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toMSecsSinceEpoch());
    testing::MemoryDataAccess queries{clock, testing::MemoryDataAccess::everyOperation()};
    TimeEntriesStore store(
        queries, [] { return std::optional<QString>("u1"); }, clock);

    // A busy week: ten entries a day, one of them running.
    QList<TimeEntry> week;
    // Seven days of ten entries at 0.25 to 2.5 hours, 13.75 hours a day; the single running entry
    // sits on day index 2, the clock's own day.
    for (int day = 0; day < 7; ++day) {
        for (int n = 0; n < 10; ++n) {
            TimeEntry e;
            e.id = QStringLiteral("%1-%2").arg(day).arg(n);
            e.date = toDateKey(QDate(2026, 12, 14 + day));
            e.hours = 0.25 * (n + 1);
            if (day == 2 && n == 0)
                e.timerStartedAt = QStringLiteral("2026-12-16T08:00:00.123456+00:00");
            week.append(e);
        }
    }
    // The fetch is answered before any timing, so each measured call sees all 70 entries.
    const auto load = testing::run(store.fetchEntries());
    queries.last()->answer(week);

    // Each result goes to a volatile so the measured work cannot be dropped as unused.
    volatile double sink = 0;
    measure("getRowsForDay (70 entries held)", 20000,
            [&](int i) { sink = getRowsForDay(store.state(), i % 7).size(); });
    measure("getHoursForDay (one running entry)", 20000,
            [&](int i) { sink = getHoursForDay(store.state(), i % 7); });
    measure("formatHours decimal", 200000,
            [&](int i) { sink = formatHours(i * 0.01, kDecimalFormat).size(); });
    measure("formatHours hours_minutes", 200000,
            [&](int i) { sink = formatHours(i * 0.01, kHoursMinutesFormat).size(); });
    // Adding i to the time gives each call a different now.
    measure("formatElapsed of a running entry", 200000, [&](int i) {
        sink = formatElapsed(1.5, QStringLiteral("2026-12-16T08:00:00.123456+00:00"), clock.nowMs() + i,
                             kDecimalFormat)
                   .size();
    });
    // Text such as "37,5" takes the decimal-comma path; building the string is timed too.
    measure("parseHoursInput", 200000,
            [&](int i) { sink = *parseHoursInput(QString::number(i % 100) + ",5"); });
    // Each advance is one timed tick, including whatever the store does to notify.
    measure("one clock tick (state copy and notify)", 20000, [&](int) { clock.advance(1000); });
    (void)sink;
    return 0;
}
