// Prints what the real program costs as it runs all day, side by side with a trivial Qt Quick window measured
// in the same run on the same X display: wake-ups (per thread, from the kernel's counters) and CPU while
// hidden and idle, hidden with a timer running and visible with a timer running; its memory; and how long
// it takes from start to its tray item. Asserts nothing about time; it checks only that it measured.
// VELMORA_BENCH_SECONDS shortens each stretch (60 s by default); each program first settles for 35 s. TZ is
// left unset for the programs, as on a desktop.
#include "ProcessCost.h"
#include "ProgramRig.h"
#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace velmora;
using namespace velmora::testing;

namespace {

// What a start leaves behind ends within this: idle HTTP connections close after 20 s, idle pool threads
// after 30 s. The hidden stretches measure the hours after it.
constexpr int kSettleMs = 35'000;

struct Row {
    QString what;
    double ours = 0;
    double floor = 0;
    const char* unit = "";
};

QString ratioText(double ours, double floor)
{
    if (floor <= 0)
        return ours <= 0 ? QStringLiteral("1") : QStringLiteral("—");
    return QString::number(ours / floor, 'f', 2);
}

void printRows(const QList<Row>& rows)
{
    std::printf("\n%-58s %12s %12s %8s\n", "", "Velmora", "Qt floor", "ratio");
    for (const Row& row : rows)
        std::printf("%-58s %12.4f %12.4f %8s  %s\n", qPrintable(row.what), row.ours, row.floor,
                    qPrintable(ratioText(row.ours, row.floor)), row.unit);
    std::fflush(stdout);
}

void printThreads(const char* stretch, const ProcessCost& cost)
{
    std::printf("\n%s: %lld wake-ups in %.0f s; per thread, wake-ups a minute and CPU ms in all:\n", stretch,
                static_cast<long long>(cost.wakeUps()), cost.seconds());
    for (auto it = cost.threads().cbegin(); it != cost.threads().cend(); ++it) {
        const qint64 count = it->latest - it->atStart;
        std::printf("  %7lld %-18s %8.1f %9.2f%s\n", static_cast<long long>(it.key()), qPrintable(it->name),
                    cost.seconds() > 0 ? 60.0 * count / cost.seconds() : 0.0,
                    (it->cpuNsLatest - it->cpuNsAtStart) / 1e6, it->ended ? "  (ended)" : "");
    }
    std::fflush(stdout);
}

// Measures both programs over the same stretch.
void measure(ProcessCost& ours, ProcessCost& floor, int seconds)
{
    ours.start();
    floor.start();
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000) {
        QTest::qWait(250);
        ours.sample();
        floor.sample();
    }
    ours.stop();
    floor.stop();
}

void addStretch(QList<Row>& rows, const QString& state, const ProcessCost& ours, const ProcessCost& floor)
{
    rows.append({state + QStringLiteral(": wake-ups"), ours.wakeUpsPerSecond(), floor.wakeUpsPerSecond(),
                 "per second"});
    rows.append({state + QStringLiteral(": CPU"), ours.cpuPercent(), floor.cpuPercent(), "% of a core"});
}

void addMemory(QList<Row>& rows, const QString& state, const ProcessCost::Memory& ours,
               const ProcessCost::Memory& floor)
{
    rows.append({state + QStringLiteral(": RSS"), ours.rssKiB / 1024.0, floor.rssKiB / 1024.0, "MiB"});
    rows.append({state + QStringLiteral(": PSS"), ours.pssKiB / 1024.0, floor.pssKiB / 1024.0, "MiB"});
    rows.append({state + QStringLiteral(": USS"), ours.ussKiB / 1024.0, floor.ussKiB / 1024.0, "MiB"});
}

QProcessEnvironment desktopEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Desktops leave it unset; set, it hides what reading the system's time zone costs.
    environment.remove(QStringLiteral("TZ"));
    return environment;
}

// Whether the process has a window mapped on the display.
bool hasVisibleWindow(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid)});
    return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
}

// Starts the program; the milliseconds until its tray item registered, or a negative number.
double startTimed(TestPanel& panel, QProcess& program)
{
    QElapsedTimer clock;
    qint64 registeredNs = -1;
    const auto connection = QObject::connect(&panel, &TestPanel::StatusNotifierItemRegistered, &panel, [&] {
        if (registeredNs < 0)
            registeredNs = clock.nsecsElapsed();
    });
    program.setProcessEnvironment(desktopEnvironment());
    clock.start();
    program.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    while (registeredNs < 0 && program.state() != QProcess::NotRunning && clock.elapsed() < 20'000)
        QTest::qWait(1);
    QObject::disconnect(connection);
    return registeredNs < 0 ? -1 : registeredNs / 1e6;
}

// Milliseconds since the clock started until the condition holds, polled every few milliseconds.
template <typename Condition> double msUntil(const QElapsedTimer& clock, Condition condition)
{
    while (clock.elapsed() < 30'000) {
        if (condition())
            return clock.nsecsElapsed() / 1e6;
        QTest::qWait(5);
    }
    return -1;
}

} // namespace

class BenchProgramCost : public QObject {
    Q_OBJECT
public:
    explicit BenchProgramCost(QString displayFailure) : m_displayFailure(std::move(displayFailure)) {}

private slots:
    void initTestCase()
    {
        if (!m_displayFailure.isEmpty())
            QFAIL(qPrintable(m_displayFailure));
        registerDBusTrayTypes();
    }

    void againstTheFloor()
    {
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(environment, QStringLiteral(VELMORA_PROJECT_URL));
        const int seconds = qEnvironmentVariableIntValue("VELMORA_BENCH_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("VELMORA_BENCH_SECONDS")
                                : 60;
        QList<Row> rows;

        // The floor runs all along, so that each stretch of ours has one of the floor beside it.
        QProcess floorProgram;
        floorProgram.setProcessEnvironment(desktopEnvironment());
        QElapsedTimer floorClock;
        floorClock.start();
        floorProgram.start(QStringLiteral(VELMORA_FLOOR_EXECUTABLE), {});
        const double floorDrawnMs = msUntil(floorClock, [&] {
            return floorProgram.canReadLine() && floorProgram.readLine().startsWith("drawn");
        });
        QVERIFY2(floorDrawnMs > 0, "the floor window was not drawn");
        ProcessCost floor(floorProgram.processId());

        Fixture fixture(environment->pgConninfo);
        const QString userId = fixture.createUser(QStringLiteral("Bea Benchmark"));
        StandinHttp http(*environment);
        KeychainCommands keychain(kProgramService);
        storeSignedInSession(http, userId, keychain);
        TestPanel panel;
        QVERIFY(panel.startWatcher());

        {
            QProcess velmora;
            QElapsedTimer sinceStart;
            sinceStart.start();
            const double registeredMs = startTimed(panel, velmora);
            QVERIFY2(registeredMs > 0, velmora.readAllStandardError().constData());
            const double signedInMs =
                msUntil(sinceStart, [&] { return signOutEnabled(panel).value_or(false); });
            QVERIFY(signedInMs > 0);
            rows.append({QStringLiteral("start → tray item registered (floor: first frame)"), registeredMs,
                         floorDrawnMs, "ms"});
            rows.append(
                {QStringLiteral("start → signed in (floor: first frame)"), signedInMs, floorDrawnMs, "ms"});
            QTest::qWait(kSettleMs);

            ProcessCost ours(velmora.processId());
            measure(ours, floor, seconds);
            printThreads("hidden, idle", ours);
            addStretch(rows, QStringLiteral("hidden, idle"), ours, floor);
            stopProgram(velmora);
        }

        // A timer that started five minutes ago on one of the demo organisation's projects.
        fixture.sql().exec(
            "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
            "description, timer_started_at) select $1::uuid, t.\"projectId\", t.id, current_date, 0, "
            "'benchmark', now() - interval '5 minutes' from public.\"Task\" t join public.\"Project\" p on "
            "p.id = t.\"projectId\" where p.status = 'active' and t.\"isActive\" limit 1",
            {userId.toStdString()});
        QProcess velmora;
        QVERIFY(startTimed(panel, velmora) > 0);
        // Signed in, the week loaded and the running total beside the icon.
        QTRY_VERIFY_WITH_TIMEOUT(trayLabel(panel).startsWith(QStringLiteral("0.08")), 30'000);
        QTest::qWait(kSettleMs);
        ProcessCost ours(velmora.processId());
        addMemory(rows, QStringLiteral("hidden, signed in, a week loaded"),
                  ProcessCost::memoryOf(velmora.processId()),
                  ProcessCost::memoryOf(floorProgram.processId()));

        measure(ours, floor, seconds);
        printThreads("hidden, timer running", ours);
        addStretch(rows, QStringLiteral("hidden, timer running"), ours, floor);

        activateItem(panel, 640, 10);
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(velmora.processId()), 10'000);
        QTest::qWait(2000); // the first opening's work is over
        measure(ours, floor, seconds);
        QVERIFY2(hasVisibleWindow(velmora.processId()), "the popover closed during the stretch");
        printThreads("visible, timer running", ours);
        addStretch(rows, QStringLiteral("visible, timer running"), ours, floor);
        addMemory(rows, QStringLiteral("visible, timer running"), ProcessCost::memoryOf(velmora.processId()),
                  ProcessCost::memoryOf(floorProgram.processId()));

        activateItem(panel, 640, 10);
        QTRY_VERIFY_WITH_TIMEOUT(!hasVisibleWindow(velmora.processId()), 10'000);
        QTest::qWait(2000);
        addMemory(rows, QStringLiteral("hidden again after an opening"),
                  ProcessCost::memoryOf(velmora.processId()),
                  ProcessCost::memoryOf(floorProgram.processId()));
        std::printf("\ntray label at the end: \"%s\"\n", qPrintable(trayLabel(panel)));
        printRows(rows);

        QVERIFY(ours.wakeUps() > 0 && !rows.isEmpty());
        stopProgram(velmora);
        floorProgram.terminate();
        QVERIFY(floorProgram.waitForFinished(10'000));
    }

private:
    static void stopProgram(QProcess& program)
    {
        program.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(program.exitCode(), 0);
    }

    QString m_displayFailure;
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<BenchProgramCost>(argc, argv);
}

#include "bench_program_cost.moc"
