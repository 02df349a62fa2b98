/*
 * Merges timer rows into entries in two passes. Each row updates or removes the entries with its
 * id; then every entry still showing a running timer other than the kept one is cleared, and a
 * flag reports whether any was.
 */
#include "ReconcileTimers.h"

namespace velmora {

ReconciledEntries reconcileTimers(QList<TimeEntry> entries, const QList<TimerRow>& rows, KeptTimer kept)
{
    for (const TimerRow& row : rows) {
        const auto sameId = [&](const TimeEntry& entry) {
            return entry.id == row.id;
        };
        // A row of 2.5 hours with no start keeps its entry and stops its timer; only 0 hours with
        // no start removes it.
        if (row.hours == 0 && !row.timerStartedAt) {
            entries.removeIf(sameId);
            continue;
        }
        for (TimeEntry& entry : entries) {
            if (sameId(entry)) {
                entry.hours = row.hours;
                entry.timerStartedAt = row.timerStartedAt;
            }
        }
    }

    std::optional<QString> keptId;
    if (kept == KeptTimer::Returned) {
        const auto running = std::find_if(rows.begin(), rows.end(),
                                          [](const TimerRow& row) { return row.timerStartedAt.has_value(); });
        if (running != rows.end())
            keptId = running->id;
    }

    bool staleCleared = false;
    for (TimeEntry& entry : entries) {
        // With KeptTimer::None, keptId stays empty, so every running entry is cleared.
        if (entry.timerStartedAt && entry.id != keptId) {
            entry.timerStartedAt.reset();
            staleCleared = true;
        }
    }
    return {std::move(entries), staleCleared};
}

} // namespace velmora
