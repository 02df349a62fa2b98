// Absences found by asking for the idle time once a minute: the reading rules, the polling source over a
// manual clock, and the X server's screen saver extension on a virtual display of the test's own.

#include "tests/support/ManualClock.h"
#include "ui/away/IdleReadings.h"
#include "ui/away/PolledIdleSource.h"
#include "ui/away/X11IdleTime.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Readings are written in whole minutes and scaled by this to the milliseconds the tracker works
// in.
constexpr qint64 minuteMs = 60'000;

// One sample: the clock time of the reading and the idle time reported at that moment, both in
// minutes.
struct Reading {
    qint64 atMinute;
    qint64 idleMinutes;
};

} // namespace

// QTest::addColumn and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(QList<Reading>)
Q_DECLARE_METATYPE(std::optional<AwaySpan>)

class IdlePollingTest : public QObject {
    Q_OBJECT

private slots:
    // The expected start of an absence is the reading time minus its idle time, for example 32 −
    // 12 = 20 and 30 − 15 = 15. In both expected spans, the return is placed at the time of the
    // reading before the one that showed new input (32 and 30).
    void readings_data()
    {
        QTest::addColumn<QList<Reading>>("readings");
        QTest::addColumn<std::optional<AwaySpan>>("last");
        const auto span = [](qint64 left, qint64 back) {
            return std::optional(AwaySpan{left * minuteMs, back * minuteMs});
        };
        // Threshold 10 minutes.
        QTest::newRow("idle 12 minutes, then input")
            << QList<Reading>{{30, 10}, {31, 11}, {32, 12}, {33, 0}} << span(20, 32);
        // The longest idle time seen is 9 minutes, under the 10-minute threshold, so no absence is
        // reported.
        QTest::newRow("idle under the threshold, then input")
            << QList<Reading>{{30, 8}, {31, 9}, {32, 0}} << std::optional<AwaySpan>();
        // Idleness never ends in these readings, so no span is reported yet.
        QTest::newRow("still idle") << QList<Reading>{{30, 10}, {31, 11}} << std::optional<AwaySpan>();
        QTest::newRow("working all along") << QList<Reading>{{30, 0}, {31, 0}} << std::optional<AwaySpan>();
        QTest::newRow("back and away again between readings")
            << QList<Reading>{{30, 15}, {31, 1}} << span(15, 30);
        // The absence is reported at minute 31. Since the test keeps only the last reading's
        // result, the empty expectation checks that the reading at 32 does not report it a second
        // time.
        QTest::newRow("one absence is told once")
            << QList<Reading>{{30, 15}, {31, 0}, {32, 0}} << std::optional<AwaySpan>();
    }
    // Feeds every reading in order to one tracker and compares only the return of the last read
    // call.
    void readings()
    {
        QFETCH(QList<Reading>, readings);
        QFETCH(std::optional<AwaySpan>, last);
        IdleReadings tracker(10 * minuteMs);
        std::optional<AwaySpan> result;
        for (const Reading& r : readings)
            result = tracker.read(r.atMinute * minuteMs, r.idleMinutes * minuteMs);
        QCOMPARE(result, last);
    }

    void thePolledSourceAsksOnceAMinuteOnlyWhileStarted()
    {
        ManualClock clock(0);
        qint64 lastInputMs = 0;
        int questions = 0;
        // Engaged means the idle query answers. Its value is never read. Resetting it later makes
        // the query return nothing, as a missing X server would.
        std::optional<qint64> offered = 0;
        PolledIdleSource source(clock, [&]() -> std::optional<qint64> {
            ++questions;
            if (!offered)
                return std::nullopt;
            return clock.nowMs() - lastInputMs;
        });
        QSignalSpy away(&source, &IdleSource::away);
        // start asks for the idle time once at once, before any timer fires, which is why the
        // count is 1 with the clock still at 0.
        QVERIFY(QCoro::waitFor(source.start(10 * minuteMs)));
        QCOMPARE(questions, 1);
        // Advancing to 12 min 30 s fires the minute timer at 1 through 12 minutes: 12 more
        // questions, 13 in all. The last one reports 12 minutes idle, since input was at 0.
        clock.advance(12 * minuteMs + 30'000);
        QCOMPARE(questions, 13);
        // Input at 12 min 20 s. The tick at 13 minutes then sees only 40 s of idleness, which ends
        // the absence.
        lastInputMs = clock.nowMs() - 10'000; // input again
        clock.advance(minuteMs);
        QCOMPARE(away.size(), 1);
        QCOMPARE(away[0][0].toLongLong(), 0);
        // The span runs from 0, the last input, to 12 minutes, the reading before the one that saw
        // input.
        QCOMPARE(away[0][1].toLongLong(), 12 * minuteMs);

        source.stop();
        QCOMPARE(clock.activeTimerCount(), 0);
        clock.advance(10 * minuteMs);
        // Only the tick at 13 minutes was added before stop (14). With no timer left, advancing
        // the clock asks nothing more.
        QCOMPARE(questions, 14);

        offered.reset(); // no X server: the source is not there
        // With the query returning nothing at start, start reports failure and leaves no timer
        // running.
        QVERIFY(!QCoro::waitFor(source.start(10 * minuteMs)));
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    // Runs only when built with VELMORA_TEST_XSS and when Xvfb and xdotool are found on the PATH.
    // Otherwise the test is skipped.
    void theXServerTellsTheIdleTime()
    {
#ifndef VELMORA_TEST_XSS
        QSKIP("built without the X screen saver extension's library");
#else
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || xdotool.isEmpty())
            QSKIP("needs Xvfb and xdotool");
        QProcess server;
        server.setProgram(xvfb);
        // -displayfd 1 makes Xvfb choose a free display and write its number to standard output.
        // -nolisten tcp keeps it local.
        server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("320x240x24")});
        server.start();
        QVERIFY(server.waitForReadyRead(10'000));
        // The number Xvfb printed, prefixed with a colon, is the display name that X clients
        // expect in DISPLAY.
        const QByteArray display = ":" + server.readAllStandardOutput().trimmed();
        const QByteArray before = qgetenv("DISPLAY");
        // X11IdleTime is created after this line, so it reaches the test's own server. The old
        // value is put back after the block.
        qputenv("DISPLAY", display);
        {
            // The inner scope ends this object's life before DISPLAY is restored and the server is
            // stopped.
            X11IdleTime idle;
            const std::optional<qint64> first = idle.idleMs();
            QVERIFY(first.has_value());
            QTest::qWait(1200);
            const std::optional<qint64> later = idle.idleMs();
            // After a 1.2 s wait with no input, idle time must have grown by at least a full
            // second. The spare 200 ms absorbs timer slack.
            QVERIFY(later && *later >= *first + 1000);
            QProcess input;
            input.setProgram(xdotool);
            input.setArguments({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")});
            input.start();
            QVERIFY(input.waitForFinished(10'000));
            const std::optional<qint64> afterInput = idle.idleMs();
            // The mouse move is input on the virtual display, so the idle count restarts and must
            // now be below the earlier reading.
            QVERIFY(afterInput && *afterInput < *later);
        }
        qputenv("DISPLAY", before);
        server.terminate();
        server.waitForFinished(5000);
#endif
    }
};

QTEST_GUILESS_MAIN(IdlePollingTest)
#include "test_idle_polling.moc"
