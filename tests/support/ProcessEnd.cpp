/*
 * Waits for, or forces, the end of processes a test started.
 */
#include "ProcessEnd.h"

#include <QDeadlineTimer>
#include <QTest>

namespace velmora::testing {

bool waitForEnd(QProcess& process, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // qWait keeps events flowing between checks every 20 ms, which waitForFinished would not.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return process.state() == QProcess::NotRunning;
}

void stopProcess(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    // Asks politely first; kill comes only after 10 s without an end, then up to 5 s more are
    // given.
    process->terminate();
    if (!process->waitForFinished(10'000))
        process->kill();
    process->waitForFinished(5'000);
}

} // namespace velmora::testing
