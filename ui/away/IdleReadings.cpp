#include "IdleReadings.h"

namespace velmora {
namespace {

// Readings of the same idle run may disagree by clock rounding.
constexpr qint64 slackMs = 1000;

} // namespace

std::optional<AwaySpan> IdleReadings::read(qint64 nowMs, qint64 idleMs)
{
    const Reading reading{nowMs, idleMs};
    std::optional<AwaySpan> span;
    if (m_previous && m_previous->idleMs >= m_thresholdMs &&
        reading.sinceMs() > m_previous->sinceMs() + slackMs)
        span = AwaySpan{m_previous->sinceMs(), m_previous->atMs};
    m_previous = reading;
    return span;
}

} // namespace velmora
