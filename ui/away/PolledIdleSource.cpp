/*
 * Polls a function for the idle time while started: start takes a first reading and starts a
 * repeating timer of intervalMs. Each tick feeds the reading to IdleReadings, which decides
 * whether an absence has ended and should be emitted.
 */
#include "PolledIdleSource.h"

namespace velmora {

PolledIdleSource::PolledIdleSource(Clock& clock, ReadIdleMs readIdleMs)
    : m_clock(clock), m_readIdleMs(std::move(readIdleMs))
{
}

PolledIdleSource::~PolledIdleSource() = default;

QCoro::Task<bool> PolledIdleSource::start(qint64 thresholdMs)
{
    stop();
    const std::optional<qint64> idle = m_readIdleMs();
    // With no first reading nothing is started, so poll never runs.
    if (!idle)
        co_return false;
    m_readings = std::make_unique<IdleReadings>(thresholdMs);
    m_readings->read(m_clock.nowMs(), *idle);
    m_timer = m_clock.startTimer(intervalMs, true);
    QObject::connect(m_timer.get(), &ClockTimer::fired, this, &PolledIdleSource::poll);
    co_return true;
}

void PolledIdleSource::stop()
{
    m_timer.reset();
    m_readings.reset();
}

void PolledIdleSource::poll()
{
    const std::optional<qint64> idle = m_readIdleMs();
    // A tick with no reading is skipped and changes nothing.
    if (!idle || !m_readings)
        return;
    if (const std::optional<AwaySpan> span = m_readings->read(m_clock.nowMs(), *idle))
        emit away(span->leftAtMs, span->backAtMs);
}

} // namespace velmora
