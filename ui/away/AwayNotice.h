#pragma once

#include "ui/core/Records.h"

#include <QString>
#include <QtGlobal>

namespace velmora {

// An absence noticed while an entry's timer ran, waiting for the person to decide about it.
struct AwayNotice {
    QString entryId;
    QString label;       // "Website / Design"
    qint64 leftAtMs = 0; // wall clock, ms since the epoch
    qint64 backAtMs = 0;
    qint64 minutesAtLeave = 0; // the entry's running total when the person left

    // Whole minutes away, rounded down: discarding never takes more than the time away.
    qint64 awayMinutes() const;
    bool operator==(const AwayNotice&) const = default;
};

// "Website / Design"; the project alone when the task has no name.
QString entryLabel(const TimeEntry& entry);
// "43 min", "1 h 12 min", "2 h".
QString awayDurationText(qint64 minutes);
// "Away 10:32–11:15 (43 min) while Website / Design was running"
QString awayText(const AwayNotice& notice);
// "Stop at 10:32"
QString stopAtLeaveLabel(const AwayNotice& notice);
// "Website / Design has been running for 10 hours"
QString longTimerText(const QString& label, int hours);

} // namespace velmora
