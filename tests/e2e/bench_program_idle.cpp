// Prints what the real program costs while it sits in the tray with its popover hidden and a timer running:
// wake-ups (context switches of all its threads) and CPU time per second, and its memory. Asserts nothing
// about time; it only checks that the figures were measured.
#include "ProgramRig.h"
#include "src/host/DBusTrayTypes.h"
#include "tests/support/ProcFigures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

struct ProcessFigures {
    qint64 contextSwitches = 0; // voluntary + involuntary, all threads
    double cpuSeconds = 0;
    qint64 rssKiB = 0;
    qint64 pssKiB = 0;
};

ProcessFigures figuresOf(qint64 pid)
{
    ProcessFigures figures;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    for (const QString& task :
         QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status =
            readProcFile(base + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        figures.contextSwitches +=
            procField(status, "voluntary_ctxt_switches") + procField(status, "nonvoluntary_ctxt_switches");
    }
    // utime and stime are the 14th and 15th fields, after the command name in parentheses.
    const QByteArray stat = readProcFile(base + QStringLiteral("/stat"));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    figures.cpuSeconds =
        double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / ::sysconf(_SC_CLK_TCK);
    figures.rssKiB = procField(readProcFile(base + QStringLiteral("/status")), "VmRSS");
    figures.pssKiB = procField(readProcFile(base + QStringLiteral("/smaps_rollup")), "Pss");
    return figures;
}

} // namespace

class BenchProgramIdle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerDBusTrayTypes(); }

    void hiddenWithARunningTimer()
    {
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(environment, QStringLiteral(VELMORA_PROJECT_URL));
        const int seconds = qEnvironmentVariableIntValue("VELMORA_BENCH_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("VELMORA_BENCH_SECONDS")
                                : 60;

        Fixture fixture(environment->pgConninfo);
        const QString userId = fixture.createUser(QStringLiteral("Bea Benchmark"));
        // A timer that started five minutes ago on one of the demo organisation's projects.
        fixture.sql().exec(
            "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
            "description, "
            "timer_started_at) select $1::uuid, t.\"projectId\", t.id, current_date, 0, 'benchmark', "
            "now() - interval '5 minutes' from public.\"Task\" t join public.\"Project\" p on p.id = "
            "t.\"projectId\" where p.status = 'active' and t.\"isActive\" limit 1",
            {userId.toStdString()});
        StandinHttp http(*environment);
        KeychainCommands keychain(kProgramService);
        storeSignedInSession(http, userId, keychain);

        TestPanel panel;
        QProcess velmora;
        const QByteArray notStarted = startProgram(panel, velmora, QStringLiteral(VELMORA_EXECUTABLE));
        QVERIFY2(notStarted.isEmpty(), notStarted.constData());
        // Signed in, the week loaded and the running total beside the icon.
        QTRY_VERIFY_WITH_TIMEOUT(trayLabel(panel).startsWith(QStringLiteral("0.08")), 30'000);

        const ProcessFigures before = figuresOf(velmora.processId());
        QElapsedTimer elapsed;
        elapsed.start();
        QTest::qWait(seconds * 1000);
        const ProcessFigures after = figuresOf(velmora.processId());
        const double wall = elapsed.elapsed() / 1000.0;

        const double wakeUps = (after.contextSwitches - before.contextSwitches) / wall;
        const double cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
        qInfo(
            "hidden popover, timer running, %.0f s: %.2f wake-ups/s, CPU %.3f %%, RSS %lld KiB, PSS %lld KiB",
            wall, wakeUps, cpuPercent, after.rssKiB, after.pssKiB);
        qInfo("tray label now: \"%s\"", qPrintable(trayLabel(panel)));
        QVERIFY(after.contextSwitches > 0 && after.rssKiB > 0);

        velmora.terminate();
        QTRY_COMPARE_WITH_TIMEOUT(velmora.state(), QProcess::NotRunning, 20'000);
        QCOMPARE(velmora.exitCode(), 0);
    }
};

QTEST_MAIN(BenchProgramIdle)
#include "bench_program_idle.moc"
