/*
 * Measures one process's cost over a stretch of time from the files under /proc/<pid>/task. A map
 * keyed by thread id holds, for each thread, its base and latest counters. start clears the map
 * and sets the base, sample refreshes the latest values and marks threads that have gone, and stop
 * samples once more and fixes the wall seconds. The totals add latest minus base over every thread
 * ever seen, so a thread that ended keeps its last sampled values. Memory is read separately from
 * smaps_rollup.
 */
#include "ProcessCost.h"

#include "tests/support/ProcFigures.h"

#include <QDir>

namespace velmora::testing {
namespace {

QString procPath(qint64 pid)
{
    return QStringLiteral("/proc/%1").arg(pid);
}

} // namespace

ProcessCost::ProcessCost(qint64 pid) : m_pid(pid) {}

void ProcessCost::start()
{
    // Clearing drops the threads of an earlier stretch. Threads found by later samples keep a base
    // of 0, so their whole count goes into the totals.
    m_threads.clear();
    sample();
    for (Thread& thread : m_threads) {
        thread.atStart = thread.latest;
        thread.cpuNsAtStart = thread.cpuNsLatest;
    }
    m_wall.start();
}

void ProcessCost::sample()
{
    const QString tasks = procPath(m_pid) + QStringLiteral("/task/");
    QList<qint64> alive;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = readProcFile(tasks + task + QStringLiteral("/status"));
        if (status.isEmpty())
            continue; // ended while listed
        Thread& thread = m_threads[task.toLongLong()];
        // The offset 5 skips the "Name:" label. For example, "Name:\tvelmora\n" becomes "velmora"
        // after trimming.
        const qsizetype nameStart = status.indexOf("Name:") + 5;
        thread.name =
            QString::fromUtf8(status.mid(nameStart, status.indexOf('\n', nameStart) - nameStart)).trimmed();
        thread.latest =
            procField(status, "voluntary_ctxt_switches") + procField(status, "nonvoluntary_ctxt_switches");
        // Run time on a CPU in nanoseconds, then wait time and time slices.
        const QByteArray schedstat = readProcFile(tasks + task + QStringLiteral("/schedstat"));
        // Only the first field, the run time in nanoseconds, is kept. An empty file gives 0.
        thread.cpuNsLatest = schedstat.split(' ').value(0).toLongLong();
        alive.append(task.toLongLong());
    }
    // Threads that have gone stay in the map, marked ended, so their counts still add up.
    for (auto it = m_threads.begin(); it != m_threads.end(); ++it)
        it->ended = !alive.contains(it.key());
}

void ProcessCost::stop()
{
    sample();
    m_wallSeconds = m_wall.elapsed() / 1000.0;
}

qint64 ProcessCost::wakeUps() const
{
    qint64 total = 0;
    for (const Thread& thread : m_threads)
        total += thread.latest - thread.atStart;
    return total;
}

double ProcessCost::cpuPercent() const
{
    qint64 ns = 0;
    for (const Thread& thread : m_threads)
        ns += thread.cpuNsLatest - thread.cpuNsAtStart;
    // For example, 0.5e9 ns over 10 s gives 5 percent. With several busy threads the result can
    // exceed 100.
    return m_wallSeconds > 0 ? 100.0 * (ns / 1e9) / m_wallSeconds : 0;
}

ProcessCost::Memory ProcessCost::memoryOf(qint64 pid)
{
    const QByteArray rollup = readProcFile(procPath(pid) + QStringLiteral("/smaps_rollup"));
    // USS is taken as the private clean pages plus the private dirty pages.
    return {procField(rollup, "Rss"), procField(rollup, "Pss"),
            procField(rollup, "Private_Clean") + procField(rollup, "Private_Dirty")};
}

} // namespace velmora::testing
