/*
 * Checks that a MidnightWatch on a manual clock calls back exactly when local time reaches each
 * midnight, including across a short day. It also checks that destroying the watch releases its
 * timer, so no later calls arrive.
 */
#include "tests/support/ManualClock.h"
#include "ui/core/MidnightWatch.h"

#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;

class TestMidnightWatch : public QObject {
    Q_OBJECT
private slots:
    // Saturday 28 March 2026 noon in Berlin; the Sunday after it has 23 hours.
    void callsBackAtEveryLocalMidnight()
    {
        ManualClock clock(QDateTime(QDate(2026, 3, 28), QTime(12, 0)).toMSecsSinceEpoch());
        QList<QDateTime> calls;
        {
            MidnightWatch watch(clock, [&] { calls << QDateTime::fromMSecsSinceEpoch(clock.nowMs()); });
            clock.advance(12LL * 3600 * 1000 - 1);
            QVERIFY(calls.isEmpty());
            clock.advance(1);
            QCOMPARE(calls, QList<QDateTime>{QDate(2026, 3, 29).startOfDay()});
            // Stepping exactly 23 hours lands on the following midnight; a fixed 24-hour step
            // would overshoot it by an hour.
            clock.advance(23LL * 3600 * 1000);
            QCOMPARE(calls.size(), 2);
            QCOMPARE(calls.last(), QDate(2026, 3, 30).startOfDay());
        }
        QCOMPARE(clock.activeTimerCount(), 0); // gone with the watch
        clock.advance(48LL * 3600 * 1000);
        QCOMPARE(calls.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMidnightWatch)
#include "test_midnight_watch.moc"
