/*
 * Tests a clock whose time moves only when advance() is called. Timers created from it fire during
 * advance in due order, with nowMs() reading each timer's due time. A coroutine suspended in
 * sleep() resumes inside the advance call that reaches its deadline. Dropping a timer handle takes
 * it out of activeTimerCount().
 */
#include "tests/support/ManualClock.h"

#include <QTest>

using velmora::testing::ManualClock;

namespace {
QCoro::Task<void> sleepThenRecord(velmora::Clock& clock, qint64 ms, QList<qint64>& woke)
{
    co_await clock.sleep(ms);
    woke.append(clock.nowMs());
}
} // namespace

class TestManualClock : public QObject {
    Q_OBJECT
private slots:
    void timersFireInDueOrderWithNowAtTheirDueTime()
    {
        ManualClock clock(1000);
        QList<qint64> fired;
        auto repeating = clock.startTimer(300, true);
        auto once = clock.startTimer(500, false);
        connect(repeating.get(), &velmora::ClockTimer::fired, this, [&] { fired.append(clock.nowMs()); });
        connect(once.get(), &velmora::ClockTimer::fired, this, [&] { fired.append(-clock.nowMs()); });
        clock.advance(1000);
        // Starting at 1000 and advancing 1000 ms, the 300 ms repeater is due at 1300, 1600 and
        // 1900, and the single 500 ms timer at 1500, negated here to tell the two apart.
        QCOMPARE(fired, (QList<qint64>{1300, -1500, 1600, 1900}));
        QCOMPARE(clock.nowMs(), 2000);
        QCOMPARE(clock.activeTimerCount(), 1);
        repeating.reset();
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void sleepResumesInsideAdvance()
    {
        ManualClock clock(0);
        QList<qint64> woke;
        // The QCoro task runs up to its co_await when created, so the sleep is already registered
        // before the first advance.
        auto task = sleepThenRecord(clock, 200, woke);
        clock.advance(199);
        QVERIFY(woke.isEmpty());
        clock.advance(1);
        QCOMPARE(woke, (QList<qint64>{200}));
    }
};

QTEST_GUILESS_MAIN(TestManualClock)
#include "test_manual_clock.moc"
