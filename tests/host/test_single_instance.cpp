// One Velmora per session, with real processes on the session bus of the test run (a private one): later
// starts hand their request to the running one and end with status 0, and never add a tray icon.
#include "RecordingTray.h"
#include "TestPanel.h"

#include "src/host/ApplicationInstance.h"
#include "src/host/LaterStartRequests.h"
#include "src/popover/PopoverWindow.h"
#include "src/tray/TrayMenu.h"
#include "src/tray/TrayState.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ProcessEnd.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The name claimed on the session bus by whichever instance runs first; the first test claims it
// itself.
const QString applicationId = QStringLiteral("com.corvanta.velmora");
// The line the running program writes to standard error when asked to quit; the second test
// expects it exactly once.
const QByteArray exitLine = QByteArrayLiteral("velmora: exit requested \xe2\x80\x94 the app is quitting");

// Starts the program with these arguments and waits, with the event loop running (the running Velmora may
// be this very test), until it ends.
struct Ended {
    // −1 stands for no usable status: the program did not start, crashed or was killed.
    int exitCode = -1;
    QByteArray errors;
};
Ended runToTheEnd(const QStringList& arguments)
{
    QProcess velmora;
    velmora.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    // A program that never starts yields the default: −1 and no error text.
    if (!velmora.waitForStarted())
        return {};
    // After 20 seconds the program is killed and reaped, and its error text is prefixed so the
    // failure shows that it hung.
    if (!waitForEnd(velmora, 20'000)) {
        velmora.kill();
        velmora.waitForFinished();
        return {-1, "still running: " + velmora.readAllStandardError()};
    }
    // Only a normal exit reports its code; a crash counts as −1.
    return {velmora.exitStatus() == QProcess::NormalExit ? velmora.exitCode() : -1,
            velmora.readAllStandardError()};
}

// Polls every 50 ms until the panel has seen count registrations, and stops early once the program
// has ended or 20 seconds have passed. It returns whether the count was reached.
bool waitForRegistrations(TestPanel& panel, QProcess& program, qsizetype count)
{
    QDeadlineTimer deadline(20'000);
    while (panel.registrations().size() < count && program.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        QTest::qWait(50);
    return panel.registrations().size() >= count;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // This test process holds the instance, so each started program is a later start whose request
    // arrives here over the bus and acts on this process's popover.
    void laterStartsReachThePopoverOfTheRunningOne()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        RecordingTray icon;
        TrayMenu menu(velmoraTrayMenuItems());
        const TrayState tray{&icon, TrayMenuItemHandle(menu, QStringLiteral("sign-out"))};
        ApplicationInstance instance(QDBusConnection::sessionBus(), applicationId);
        // Fails if another instance already holds the name on the test's bus.
        QCOMPARE(instance.claim(), ApplicationInstance::Claim::Taken);
        const LaterStartRequests requests(instance, popover, tray);
        // Counts the requests that the instance hands on as actions.
        QSignalSpy actions(&instance, &ApplicationInstance::actionRequested);

        struct Step {
            QStringList arguments;
            bool visibleAfter;
        };
        // Each step's expected visibility depends on the step before it; the last step shows that
        // a login start leaves a hidden popover hidden.
        const Step steps[] = {
            {{}, true},              // a plain start shows the popover
            {{}, true},              // and again leaves it shown
            {{"--toggle"}, false},   // hides it
            {{"--toggle"}, true},    // shows it
            {{"--autostart"}, true}, // the desktop's login start asks nothing
            {{"--toggle"}, false},
            {{"--autostart"}, false},
        };
        for (const Step& step : steps) {
            const Ended ended = runToTheEnd(step.arguments);
            QVERIFY2(ended.exitCode == 0, ended.errors.constData());
            // Any error text fails the step, even with status 0.
            QVERIFY2(ended.errors.isEmpty(), ended.errors.constData());
            // The request is handled asynchronously after the later start has ended, so the
            // comparison retries.
            QTRY_COMPARE(popover.isVisible(), step.visibleAfter);
        }
        // Seven starts give three actions, as many as the --toggle steps.
        QCOMPARE(actions.size(), 3);

        // --quit ends the later start with status 0 and reaches this instance as a fourth action,
        // named quit.
        QCOMPARE(runToTheEnd({"--quit"}).exitCode, 0);
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions.last().first().toString(), QStringLiteral("quit"));
    }

    // Here a real first process holds the instance and the tray icon; the test only plays the
    // panel and starts programs.
    void theRunningOneKeepsTheOnlyTrayIconAndQuitsOnRequest()
    {
        TestPanel panel;
        QVERIFY(panel.startWatcher());
        QProcess first;
        first.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        // A single registration with the panel's watcher marks it as the running one before any
        // later start.
        QVERIFY(waitForRegistrations(panel, first, 1));

        for (const QStringList& arguments :
             {QStringList{}, QStringList{"--toggle"}, QStringList{"--autostart"}}) {
            const Ended later = runToTheEnd(arguments);
            QVERIFY2(later.exitCode == 0, later.errors.constData());
        }
        // Gives any stray registration from the later starts time to arrive before the count is
        // checked.
        QTest::qWait(300);
        QCOMPARE(panel.registrations().size(), 1);
        QCOMPARE(first.state(), QProcess::Running);

        const Ended quitter = runToTheEnd({"--quit"});
        QVERIFY2(quitter.exitCode == 0, quitter.errors.constData());
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(first.exitCode(), 0);
        // The exit line appears once, not once per request.
        QCOMPARE(first.readAllStandardError().count(exitLine), 1);

        // Nothing left to quit: said so, and not a failure.
        const Ended again = runToTheEnd({"--quit"});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.errors.contains("velmora: Velmora is not running"), again.errors.constData());
    }

    // Two starts race for the name: the one that loses ends with status 0, and the winner keeps
    // the only tray icon.
    void twoStartsAtOnceLeaveOne()
    {
        TestPanel panel;
        QVERIFY(panel.startWatcher());
        QProcess starts[2];
        for (QProcess& start : starts)
            start.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        QTRY_VERIFY_WITH_TIMEOUT(
            starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning, 20'000);
        // Whichever ended is the loser; the other must still be running and must register.
        QProcess& ended = starts[0].state() == QProcess::NotRunning ? starts[0] : starts[1];
        QProcess& running = &ended == &starts[0] ? starts[1] : starts[0];
        QCOMPARE(ended.exitCode(), 0);
        QVERIFY(waitForRegistrations(panel, running, 1));
        QTest::qWait(300);
        QCOMPARE(panel.registrations().size(), 1);
        QCOMPARE(running.state(), QProcess::Running);

        // A --quit from a third start ends the winner with status 0.
        QCOMPARE(runToTheEnd({"--quit"}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(running.exitCode(), 0);
    }
};

QTEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
