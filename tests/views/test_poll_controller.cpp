/*
 * Checks PollController against a ManualClock. Gaining focus refreshes at once and starts a
 * repeating 20 s tick; every third tick refreshes while idle, and every tick refreshes while the
 * running callback returns true. Losing focus or destroying the controller removes the clock's
 * timer, and a new focus starts the tick count again from zero.
 */
#include "tests/support/ManualClock.h"
#include "ui/views/PollController.h"

#include <QTest>

using velmora::PollController;
using velmora::testing::ManualClock;

class TestPollController : public QObject {
    Q_OBJECT
private slots:
    void reloadsEveryMinuteWhenIdle();
    void reloadsEveryTickWhileATimerRuns();
    void blurStopsAndFocusStartsCountingAgain();
    void secondFocusOnlyRefreshes();
    void destroyingStopsThePoll();
};

namespace {
// Counts refreshes and feeds `running` to the controller; these members are declared before poll,
// so they exist when its lambdas capture this.
struct Fixture {
    ManualClock clock;
    int refreshes = 0;
    bool running = false;
    PollController poll{clock, [this] { ++refreshes; },
                        [this] {
                            return running;
                        }};
};
} // namespace

void TestPollController::reloadsEveryMinuteWhenIdle()
{
    Fixture f;
    f.poll.focusGained();
    QCOMPARE(f.refreshes, 1);
    f.clock.advance(40'000);
    QCOMPARE(f.refreshes, 1);
    f.clock.advance(20'000);
    QCOMPARE(f.refreshes, 2);
    f.clock.advance(60'000);
    QCOMPARE(f.refreshes, 3);
    // 120 s at 20 s per tick gives 6 ticks.
    QCOMPARE(f.poll.tickCount(), 6);
}

void TestPollController::reloadsEveryTickWhileATimerRuns()
{
    Fixture f;
    f.running = true;
    f.poll.focusGained();
    f.clock.advance(60'000);
    // The focus refresh plus one for each of the three ticks.
    QCOMPARE(f.refreshes, 4);
    f.running = false;
    f.clock.advance(20'000); // tick 4: idle, not a multiple of 3
    QCOMPARE(f.refreshes, 4);
}

void TestPollController::blurStopsAndFocusStartsCountingAgain()
{
    Fixture f;
    f.poll.focusGained();
    f.clock.advance(40'000); // two ticks
    f.poll.focusLost();
    QVERIFY(!f.poll.isPolling());
    // The clock has no timer left, so later time brings no refreshes.
    QCOMPARE(f.clock.activeTimerCount(), 0);
    f.clock.advance(100'000);
    QCOMPARE(f.refreshes, 1);

    f.poll.focusGained();
    QCOMPARE(f.refreshes, 2);
    // Regaining focus refreshes and resets the tick count.
    QCOMPARE(f.poll.tickCount(), 0);
    f.clock.advance(40'000); // the earlier two ticks do not count
    QCOMPARE(f.refreshes, 2);
    f.clock.advance(20'000);
    QCOMPARE(f.refreshes, 3);
}

void TestPollController::secondFocusOnlyRefreshes()
{
    Fixture f;
    f.poll.focusGained();
    f.clock.advance(40'000);
    f.poll.focusGained();
    QCOMPARE(f.refreshes, 2);
    // A second focus while polling adds no timer and keeps the count.
    QCOMPARE(f.clock.activeTimerCount(), 1);
    QCOMPARE(f.poll.tickCount(), 2);
    f.clock.advance(20'000);
    QCOMPARE(f.refreshes, 3);
}

void TestPollController::destroyingStopsThePoll()
{
    ManualClock clock;
    int refreshes = 0;
    {
        PollController poll(
            clock, [&] { ++refreshes; }, [] { return true; });
        poll.focusGained();
    }
    // The destructor removes the timer from the clock.
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(60'000);
    QCOMPARE(refreshes, 1);
}

QTEST_GUILESS_MAIN(TestPollController)
#include "test_poll_controller.moc"
