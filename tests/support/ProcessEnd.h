#pragma once

#include <QProcess>

namespace velmora::testing {

// Waits until the process ends, with this process's event loop running meanwhile (the program may be
// calling back into the test). False after the timeout, with the process still running.
bool waitForEnd(QProcess& process, int timeoutMs);

// Ends a helper process the test started: asks it to end, and ends it when it does not.
void stopProcess(QProcess* process);

} // namespace velmora::testing
