#include "ProcessEnd.h"

#include <QDeadlineTimer>
#include <QTest>

namespace velmora::testing {

bool waitForEnd(QProcess& process, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return process.state() == QProcess::NotRunning;
}

} // namespace velmora::testing
