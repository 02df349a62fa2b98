/*
 * Formats the away question's texts and computes the whole minutes away; times appear as local
 * HH:mm.
 */
#include "AwayNotice.h"

#include "ui/core/Durations.h"

namespace velmora {
namespace {

constexpr qint64 minuteMs = 60'000;

QString clockTime(qint64 ms)
{
    return localDateTimeOf(ms).toString(QStringLiteral("HH:mm"));
}

} // namespace

qint64 AwayNotice::awayMinutes() const
{
    // Integer division floors a positive span: 43 min 59 s gives 43. The max turns a reversed span
    // into 0 rather than a negative count.
    return std::max<qint64>(0, (backAtMs - leftAtMs) / minuteMs);
}

QString entryLabel(const TimeEntry& entry)
{
    if (entry.task.name.isEmpty())
        return entry.project.name;
    return entry.project.name + QStringLiteral(" / ") + entry.task.name;
}

// Under 60 shows minutes only, whole hours drop the minutes, and 125 splits into 2 h and 5 min.
QString awayDurationText(qint64 minutes)
{
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("%1 h").arg(minutes / 60);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString awayText(const AwayNotice& notice)
{
    return QStringLiteral("Away %1\u2013%2 (%3) while %4 was running")
        .arg(clockTime(notice.leftAtMs), clockTime(notice.backAtMs), awayDurationText(notice.awayMinutes()),
             notice.label);
}

QString stopAtLeaveLabel(const AwayNotice& notice)
{
    return QStringLiteral("Stop at %1").arg(clockTime(notice.leftAtMs));
}

QString longTimerText(const QString& label, int hours)
{
    return QStringLiteral("%1 has been running for %2 hours").arg(label).arg(hours);
}

} // namespace velmora
