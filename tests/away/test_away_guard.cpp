// The forgotten-timer guard against the desktop's idle, sleep and notification services, faked on the
// private test bus with their real interfaces, and the time-entries store over a fake data-access port.

#include "FakeDesktopServices.h"
#include "tests/core/StoreTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/away/AwayFeature.h"
#include "ui/core/TimeEntriesStore.h"

#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::testing;

namespace {

// One minute in milliseconds, the unit of the manual clock and of the idle monitor's watch
// intervals, so 10 minutes is 600000.
constexpr qint64 minuteMs = 60'000;

// Local time of the test day (TZ is pinned by the test set-up).
qint64 at(int hour, int minute)
{
    // Hour and minute are read as local time, which is how they come back in the guard's texts,
    // such as the 10:32 and 11:15 of kAwayText.
    return QDateTime(QDate(2026, 12, 14), QTime(hour, minute)).toMSecsSinceEpoch();
}

QString isoUtc(qint64 ms)
{
    // A timer's start travels as an ISO 8601 string in UTC, the same form the scripted TimerRow
    // answers carry.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// "Website / Design", one hour stored, running since 09:00: 60 + 92 minutes at 10:32.
TimeEntry runningEntry(qint64 startedAt = at(9, 0), double hours = 1.0)
{
    // Default figures traced: started 09:00 with 60 minutes stored, the entry holds 152 minutes at
    // 10:32 and 200 at 11:20, the totals the discard and stop tests check.
    TimeEntry entry;
    entry.id = QStringLiteral("e1");
    entry.userId = QStringLiteral("user-1");
    entry.projectId = QStringLiteral("p1");
    entry.taskId = QStringLiteral("t1");
    entry.date = QStringLiteral("2026-12-14");
    entry.hours = hours;
    // Only this field makes the entry a running one; tests that stop it elsewhere reset it and
    // leave everything else as it is.
    entry.timerStartedAt = isoUtc(startedAt);
    // Project and task names give the "Website / Design" that appears in the away text and the
    // long-timer notifications.
    entry.project.id = QStringLiteral("p1");
    entry.project.name = QStringLiteral("Website");
    entry.task.id = QStringLiteral("t1");
    entry.task.name = QStringLiteral("Design");
    return entry;
}

// 10:32 to 11:15 is 43 minutes; the range uses an en dash, and the same string is expected both on
// the facade and as the notification summary.
const QString kAwayText = QStringLiteral("Away 10:32\u201311:15 (43 min) while Website / Design was running");

// The backend as the test scripts it: the week's entries are read at once from memory; every other call is
// held for the test to see and answer.
QSet<QString> everyCallButTheWeeksLoad()
{
    // With timeEntries not held, fetchEntries finishes at once, while writes such as
    // setRunningHours, stopTimer and updateTimeEntry stay in queries.calls until the test answers
    // or fails them.
    QSet<QString> held = MemoryDataAccess::everyOperation();
    held.remove(QStringLiteral("timeEntries"));
    return held;
}

// Members are built in declaration order: the clock before the data access that reads it, and both
// before the store. The store's user id matches runningEntry's userId.
struct Rig {
    explicit Rig(qint64 now = at(10, 0))
        : clock(now), entries(
                          queries, [] { return std::optional<QString>(QStringLiteral("user-1")); }, clock)
    {
    }
    // The feature is released while the named connection it was handed is still open. Only then is
    // the name dropped, so the next Rig's connectToBus opens a new connection instead of reusing
    // this one.
    ~Rig()
    {
        feature.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-guard-system"));
    }

    // Settings live in a fresh temporary directory, so each Rig starts from the defaults: guard
    // on, 10 minutes. Nothing is loaded here; load comes after.
    void start()
    {
        // A connection of its own to the private bus stands in for the system bus.
        const QDBusConnection system = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                     QStringLiteral("velmora-guard-system"));
        // Desktop services are reached on the session bus, and logind on the named connection.
        feature =
            std::make_unique<AwayFeature>(entries, clock, QDBusConnection::sessionBus(), system,
                                          std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat),
                                          QStringLiteral("Velmora"), QStringLiteral("com.corvanta.velmora"));
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("velmora.conf")); }

    // The feature exists before the first load, so it sees the running timer arrive.
    void startWith(const QList<TimeEntry>& list)
    {
        start();
        load(list);
    }
    // Replaces what the backend holds and fetches it again. The load is not held, so it must
    // already be finished when run returns.
    void load(const QList<TimeEntry>& list)
    {
        queries.entries = list;
        const auto loading = run(entries.fetchEntries());
        QVERIFY(loading->finished);
    }
    AwayFacade& away() { return feature->facade(); }
    // Counts week reads in the log. startWith makes one, and each re-read the guard triggers adds
    // one, so a return from being away gives 2.
    int loads() const { return queries.log.filter(QStringLiteral("timeEntries")).size(); }

    QTemporaryDir dir;
    ManualClock clock;
    MemoryDataAccess queries{clock, everyCallButTheWeeksLoad()};
    TimeEntriesStore entries;
    std::unique_ptr<AwayFeature> feature;
};

// Waits for the idle watch, which the guard registers only while a timer runs.
void awayByIdleMonitor(FakeIdleMonitor& monitor, Rig& rig, qint64 leftAt, qint64 backAt)
{
    QTRY_VERIFY(!monitor.idleWatches.isEmpty());
    // The monitor speaks once the person has been idle for the watch's interval, here a little late.
    rig.clock.setNow(leftAt + qint64(monitor.idleWatchIntervals.constLast()) + 2 * minuteMs);
    // Idle time is set so that now minus idle time lands on leftAt. With a 10-minute watch: clock
    // 10:44, idle 12 minutes, left at 10:32.
    monitor.idleTimeMs = quint64(rig.clock.nowMs() - leftAt);
    monitor.fireIdleWatches();
    // The user-active watch must be registered before input is reported, or the return would go
    // unseen.
    QTRY_VERIFY(!monitor.activeWatches.isEmpty());
    rig.clock.setNow(backAt);
    monitor.fireActiveWatches();
}

// The guard asks GetActive once it listens, so a nonzero count means ActiveChanged will reach a
// listener.
void awayByScreenSaver(FakeScreenSaver& screenSaver, Rig& rig, qint64 leftAt, qint64 backAt)
{
    QTRY_VERIFY(screenSaver.activeQuestions > 0);
    // It comes on five minutes after the last input and tells how long there was none.
    rig.clock.setNow(leftAt + 5 * minuteMs);
    // 300 seconds idle at leftAt + 5 minutes puts the last input back at leftAt itself.
    screenSaver.sessionIdleSeconds = 300;
    screenSaver.setActive(true);
    // Gives the ActiveChanged signal time to arrive before the clock jumps to the return.
    QTest::qWait(50);
    rig.clock.setNow(backAt);
    screenSaver.sessionIdleSeconds = 0;
    screenSaver.setActive(false);
}

// The name refers to the connection Rig::start opened. Each prepareForSleep returns only once that
// connection has delivered the signal, so the guard reads leftAt, then backAt.
void awayBySleep(FakeLogin& login, Rig& rig, qint64 leftAt, qint64 backAt)
{
    const QDBusConnection system(QStringLiteral("velmora-guard-system"));
    rig.clock.setNow(leftAt);
    QVERIFY(login.prepareForSleep(true, system));
    rig.clock.setNow(backAt);
    QVERIFY(login.prepareForSleep(false, system));
}

// Asleep 10:32–11:15 with the timer running: the guard asks.
bool sleptAndAsked(FakeLogin& login, Rig& rig)
{
    awayBySleep(login, rig, at(10, 32), at(11, 15));
    // qWaitFor gives up after its default five seconds and returns false if no question appeared.
    return QTest::qWaitFor([&rig] { return rig.away().shown(); });
}

// A bus round trip later every signal sent before it has reached the guard.
void settle()
{
    // Used where the test checks that nothing happened: the fixed wait lets any late signal or
    // reply arrive before the negative checks.
    QTest::qWait(150);
}

} // namespace

class AwayGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Every fake registers on the session bus, so without one no test here can run.
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run inside dbus-run-session)");
    }

    // With the default 10-minute threshold, the 8- and 9-minute rows fall short and the 43-minute
    // rows ask.
    void eachSourceAsksOnceAfterTheThreshold_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("awayMinutes");
        QTest::addColumn<bool>("asks");
        QTest::newRow("GNOME idle monitor, 43 min") << "mutter" << 43 << true;
        QTest::newRow("screen saver, 43 min") << "screensaver" << 43 << true;
        QTest::newRow("screen saver, 8 min") << "screensaver" << 8 << false;
        QTest::newRow("sleep, 43 min") << "sleep" << 43 << true;
        QTest::newRow("sleep, 9 min") << "sleep" << 9 << false;
    }
    void eachSourceAsksOnceAfterTheThreshold()
    {
        QFETCH(QString, source);
        QFETCH(int, awayMinutes);
        QFETCH(bool, asks);
        // The fakes are made before the Rig, so their names are already on the bus when the
        // feature starts.
        FakeNotifications notifications;
        std::unique_ptr<FakeIdleMonitor> monitor;
        std::unique_ptr<FakeScreenSaver> screenSaver;
        FakeLogin login(QDBusConnection::SessionBus);
        if (source == u"mutter")
            monitor = std::make_unique<FakeIdleMonitor>();
        if (source == u"screensaver")
            screenSaver = std::make_unique<FakeScreenSaver>();
        QVERIFY(notifications.isRegistered() && login.isRegistered());

        Rig rig;
        rig.startWith({runningEntry()});
        const qint64 leftAt = at(10, 32);
        const qint64 backAt = leftAt + awayMinutes * minuteMs;
        if (monitor)
            awayByIdleMonitor(*monitor, rig, leftAt, backAt);
        else if (screenSaver)
            awayByScreenSaver(*screenSaver, rig, leftAt, backAt);
        else
            awayBySleep(login, rig, leftAt, backAt);

        // For short absences, neither the in-app question nor a notification may appear.
        if (!asks) {
            settle();
            QVERIFY(!rig.away().shown());
            QVERIFY(notifications.shown.isEmpty());
            return;
        }
        QTRY_VERIFY(rig.away().shown());
        QCOMPARE(rig.away().text(), kAwayText);
        QCOMPARE(rig.away().stopLabel(), QStringLiteral("Stop at 10:32"));
        // Actions come in key and label pairs: three answers, six strings.
        QTRY_COMPARE(notifications.shown.size(), 1);
        QCOMPARE(notifications.shown[0].summary, kAwayText);
        QCOMPARE(notifications.shown[0].actions,
                 QStringList({"keep", "Keep", "discard", "Discard the away time", "stop", "Stop at 10:32"}));
        // After a settle the count is still 1, so the guard asked once, not once per signal.
        settle();
        QCOMPARE(notifications.shown.size(), 1);
        // Answering the question asks the backend nothing for "Keep" and takes the notification away.
        rig.away().keep();
        QVERIFY(!rig.away().shown());
        QTRY_COMPARE(notifications.closed, QList<uint>{notifications.shown[0].id});
        QVERIFY(rig.queries.calls.isEmpty());
        // The week was read again on return, before asking.
        QCOMPARE(rig.loads(), 2);
    }

    // No watch with no running timer, one 10-minute watch once one runs, and exactly one
    // RemoveWatch once it stops.
    void theIdleMonitorIsAskedOnlyWhileATimerRuns()
    {
        FakeIdleMonitor monitor;
        Rig rig;
        rig.start();
        rig.load({});
        settle();
        QVERIFY(monitor.idleWatchIntervals.isEmpty());
        rig.load({runningEntry()});
        QTRY_COMPARE(monitor.idleWatchIntervals, QList<quint64>{10 * 60'000});
        TimeEntry stopped = runningEntry();
        stopped.timerStartedAt.reset();
        stopped.hours = 2.5;
        rig.load({stopped});
        QTRY_VERIFY(monitor.idleWatches.isEmpty());
        QCOMPARE(monitor.removed.size(), 1);
    }

    // 11:20 minus 09:00 is 140 minutes, plus 60 stored is 200, minus 43 away is 157.
    void discardSetsTheRunningTotalBackByTheAwayMinutes()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        QVERIFY(sleptAndAsked(login, rig));

        // Answered at 11:20: 60 stored + 140 elapsed = 200 minutes, less 43 away.
        rig.clock.setNow(at(11, 20));
        rig.away().discard();
        // While the write is pending the facade is answering and ignores further discards.
        QVERIFY(rig.away().answering());
        rig.away().discard(); // a second press sends nothing more
        const auto calls = rig.queries.callsOf(QStringLiteral("setRunningHours"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0]->args, QStringList{QStringLiteral("e1")});
        QCOMPARE(*calls[0]->hours, 157.0 / 60.0);
        QVERIFY(rig.away().shown()); // until the backend has it
        // The backend's row restarts the timer at 11:20 with the new total, and only then does the
        // question go.
        calls[0]->answer(
            QList<TimerRow>{TimerRow{QStringLiteral("e1"), 157.0 / 60.0, isoUtc(at(11, 20)), {}}});
        QVERIFY(!rig.away().shown());
        QTRY_COMPARE(notifications.closed.size(), 1);
    }

    // At 11:15 the entry has run 44 minutes from zero. Less 43 away leaves 1 minute, the one it
    // ran before the person left.
    void discardNeverGoesBelowWhatTheBackendKeeps()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig(at(10, 30));
        rig.start();
        // Started at 10:31 from nothing: one minute when the person left, 44 at their return.
        rig.load({runningEntry(at(10, 31), 0)});
        QVERIFY(sleptAndAsked(login, rig));
        rig.away().discard();
        const auto calls = rig.queries.callsOf(QStringLiteral("setRunningHours"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(*calls[0]->hours, 1.0 / 60.0);
    }

    // A failed write leaves the question up with answering cleared, and puts the backend's message
    // into the store's error, so the same answer can be sent again.
    void aRefusedDiscardKeepsTheQuestion()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        QVERIFY(sleptAndAsked(login, rig));
        rig.away().discard();
        rig.queries.callsOf(QStringLiteral("setRunningHours"))
            .constLast()
            ->fail(QStringLiteral("Could not update that timer"));
        QVERIFY(rig.away().shown());
        QVERIFY(!rig.away().answering());
        QCOMPARE(rig.entries.state().error, std::optional(QStringLiteral("Could not update that timer")));
        rig.away().discard(); // may be tried again
        QCOMPARE(rig.queries.callsOf(QStringLiteral("setRunningHours")).size(), 2);
    }

    // The stop must be answered before the correction is sent. 09:00 to 10:32 is 92 minutes, plus
    // 60 stored is 152.
    void stopAtLeaveStopsWithTheHoursTheTimerHadThen()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        QVERIFY(sleptAndAsked(login, rig));

        rig.clock.setNow(at(11, 20));
        rig.away().stopAtLeave();
        const auto stops = rig.queries.callsOf(QStringLiteral("stopTimer"));
        QCOMPARE(stops.size(), 1);
        // The backend stops at 200 minutes; the entry is then set to the 152 it had at 10:32.
        stops[0]->answer(QList<TimerRow>{TimerRow{QStringLiteral("e1"), 200.0 / 60.0, std::nullopt, {}}});
        const auto updates = rig.queries.callsOf(QStringLiteral("updateTimeEntry"));
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates[0]->args, QStringList{QStringLiteral("e1")});
        QCOMPARE(updates[0]->patch->hours, std::optional(152.0 / 60.0));
        QVERIFY(!rig.away().shown());
    }

    // The forged signal goes out on the named connection, whose sender is not the notification
    // service's name on the bus; the invoke with an id that is not the shown notification's must
    // be ignored as well.
    void notificationActionsAnswerOnlyFromTheNotificationServer()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        awayBySleep(login, rig, at(10, 32), at(11, 15));
        QTRY_COMPARE(notifications.shown.size(), 1);
        const uint id = notifications.shown[0].id;

        // Someone else on the bus sends the same signal: not the server, so nothing happens.
        QDBusMessage spoof = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("ActionInvoked"));
        spoof << id << QStringLiteral("discard");
        QVERIFY(login.isRegistered());
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("velmora-guard-system"))
            .send(spoof);
        settle();
        QVERIFY(rig.queries.callsOf(QStringLiteral("setRunningHours")).isEmpty());

        notifications.invoke(id + 100, QStringLiteral("discard")); // not ours
        notifications.invoke(id, QStringLiteral("discard"));
        QTRY_COMPARE(rig.queries.callsOf(QStringLiteral("setRunningHours")).size(), 1);
        // Answered from outside the popover: the week is read first.
        QCOMPARE(rig.loads(), 3);
    }

    // When GetCapabilities offers no actions, the notification carries the summary with an empty
    // action list.
    void aServerWithoutActionsGetsTheTextAlone()
    {
        FakeNotifications notifications(false);
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        QVERIFY(sleptAndAsked(login, rig));
        QTRY_COMPARE(notifications.shown.size(), 1);
        QCOMPARE(notifications.shown[0].summary, kAwayText);
        QVERIFY(notifications.shown[0].actions.isEmpty());
    }

    // A reload showing the timer stopped removes both the question and the notification without
    // writing anything.
    void theQuestionGoesWhenTheTimerStopsElsewhere()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        awayBySleep(login, rig, at(10, 32), at(11, 15));
        QTRY_COMPARE(notifications.shown.size(), 1);

        TimeEntry stopped = runningEntry();
        stopped.timerStartedAt.reset();
        stopped.hours = 3.25;
        rig.load({stopped});
        QVERIFY(!rig.away().shown());
        QTRY_COMPARE(notifications.closed, QList<uint>{notifications.shown[0].id});
        QVERIFY(rig.queries.calls.isEmpty()); // nothing written
    }

    // The backend already has the timer stopped, so the re-read on return finds nothing running
    // and nothing is asked.
    void aTimerStoppedElsewhereWhileAwayIsNotQuestioned()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        // Stopped on another device overnight; this computer still shows it running until it reads again.
        TimeEntry stopped = runningEntry();
        stopped.timerStartedAt.reset();
        rig.queries.entries = {stopped};
        awayBySleep(login, rig, at(10, 32), at(11, 15));
        QTRY_COMPARE(rig.loads(), 2);
        settle();
        QVERIFY(!rig.away().shown());
        QVERIFY(notifications.shown.isEmpty());
    }

    // The sleep ends the absence at 11:10 and asks. Input at 11:15 then widens the same question
    // to 10:32–11:15, and its second notification replaces the first instead of adding a new one.
    void sleepWhileIdleIsOneQuestion()
    {
        FakeNotifications notifications;
        FakeIdleMonitor monitor;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.startWith({runningEntry()});
        QTRY_VERIFY(!monitor.idleWatches.isEmpty());
        // Idle from 10:32 (the monitor says so at 10:42), asleep 10:50–11:10, input again at 11:15.
        rig.clock.setNow(at(10, 42));
        monitor.idleTimeMs = 10 * minuteMs;
        monitor.fireIdleWatches();
        QTRY_VERIFY(!monitor.activeWatches.isEmpty());
        awayBySleep(login, rig, at(10, 50), at(11, 10));
        QTRY_COMPARE(notifications.shown.size(), 1);
        rig.clock.setNow(at(11, 15));
        monitor.fireActiveWatches();
        QTRY_COMPARE(rig.away().text(), kAwayText);
        QTRY_COMPARE(notifications.shown.size(), 2);
        QCOMPARE(notifications.shown[1].replaces, notifications.shown[0].id);
    }

    // The timer started at 10:40, after the person left at 10:32, so the away time is not its own.
    void aTimerStartedWhileAwayIsNotQuestioned()
    {
        FakeNotifications notifications;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.start();
        rig.load({runningEntry(at(10, 40))});
        awayBySleep(login, rig, at(10, 32), at(11, 15));
        settle();
        QVERIFY(!rig.away().shown());
    }

    // Switching off removes the question and the idle watch, and later sleeps ask nothing. A
    // raised threshold comes back as a new watch interval and is written to the settings file,
    // where a fresh AwaySettings reads it.
    void theSwitchAndTheThresholdAreKeptAndFollowed()
    {
        FakeNotifications notifications;
        FakeIdleMonitor monitor;
        FakeLogin login(QDBusConnection::SessionBus);
        Rig rig;
        rig.start();
        QVERIFY(rig.away().enabled());
        QCOMPARE(rig.away().thresholdMinutes(), 10);
        rig.load({runningEntry()});
        QVERIFY(sleptAndAsked(login, rig));

        rig.away().setEnabled(false);
        QVERIFY(!rig.away().shown());
        QTRY_VERIFY(monitor.idleWatches.isEmpty());
        awayBySleep(login, rig, at(11, 30), at(12, 30));
        settle();
        QVERIFY(!rig.away().shown());
        QCOMPARE(notifications.shown.size(), 1);

        rig.away().setThresholdMinutes(25);
        rig.away().setEnabled(true);
        QTRY_COMPARE(monitor.idleWatchIntervals.constLast(), quint64(25 * 60'000));
        awayBySleep(login, rig, at(12, 40), at(13, 0)); // 20 minutes: under the new threshold
        settle();
        QVERIFY(!rig.away().shown());

        QSettings stored(rig.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("away/thresholdMinutes")).toInt(), 25);
        AwaySettings again(std::make_unique<QSettings>(rig.settingsFile(), QSettings::IniFormat));
        QCOMPARE(again.preferences().thresholdMinutes, 25);
        QVERIFY(again.preferences().enabled);
        rig.away().setThresholdMinutes(0);
        // A threshold of 0 is raised to the stored minimum rather than kept.
        QCOMPARE(rig.away().thresholdMinutes(), AwaySettings::minThresholdMinutes);
    }

    // Clock traced: 09:59 plus one minute is 10 hours, the first notice. Five hours fifty-nine
    // later is 15 h 59 min, with no notice. One more minute is 16 hours, the second. At 17 hours
    // nothing further comes.
    void aLongTimerIsToldAtTenAndSixteenHours()
    {
        FakeNotifications notifications;
        Rig rig(at(9, 59));
        rig.start();
        // Running since midnight from nothing: 9 h 59 min.
        rig.load({runningEntry(at(0, 0), 0)});
        rig.clock.advance(minuteMs);
        QTRY_COMPARE(notifications.shown.size(), 1);
        QCOMPARE(notifications.shown[0].summary,
                 QStringLiteral("Website / Design has been running for 10 hours"));
        QVERIFY(notifications.shown[0].actions.isEmpty());
        rig.clock.advance(6 * 60 * minuteMs - minuteMs);
        settle();
        QCOMPARE(notifications.shown.size(), 1);
        rig.clock.advance(minuteMs);
        QTRY_COMPARE(notifications.shown.size(), 2);
        QCOMPARE(notifications.shown[1].summary,
                 QStringLiteral("Website / Design has been running for 16 hours"));
        rig.clock.advance(60 * minuteMs);
        settle();
        QCOMPARE(notifications.shown.size(), 2);
    }

    // Rows trace the format: under 60 is minutes alone, 72 is 1 h 12 min, and exact hours drop the
    // minutes.
    void awayTexts_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("under an hour") << qint64(43) << "43 min";
        QTest::newRow("hours and minutes") << qint64(72) << "1 h 12 min";
        QTest::newRow("whole hours") << qint64(120) << "2 h";
    }
    void awayTexts()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(awayDurationText(minutes), text);
    }
};

// No window is needed; the core event loop carries the bus traffic and the clock's timers.
QTEST_GUILESS_MAIN(AwayGuardTest)
#include "test_away_guard.moc"
