/*
 * Judges typed hours text (blank is never unreadable) and flags day totals above 24 hours.
 */
#include "HoursGuidance.h"

#include "ui/core/Durations.h"

namespace velmora {

bool isUnreadableHoursInput(const QString& text)
{
    if (text.trimmed().isEmpty())
        return false;
    const std::optional<double> hours = parseHoursInput(text);
    return !hours || *hours < 0;
}

bool isDayTooLong(double totalHours)
{
    return totalHours > 24;
}

} // namespace velmora
