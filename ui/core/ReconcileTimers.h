#pragma once

#include "Records.h"

#include <QList>

namespace velmora {

// Which timer may keep running after the rows of a timer function are applied.
enum class KeptTimer {
    Returned, // the first returned row that runs
    None,     // no timer at all
};

struct ReconciledEntries {
    QList<TimeEntry> entries;
    bool staleCleared = false; // a timer the backend did not mention was cleared locally
};

// Applies the rows a timer function returned to the entries and clears every other running timer, so that
// at most one entry shows one. A row with 0 hours and no timer removes its entry.
ReconciledEntries reconcileTimers(QList<TimeEntry> entries, const QList<TimerRow>& rows, KeptTimer kept);

} // namespace velmora
