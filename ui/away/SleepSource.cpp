/*
 * Emits one away span per sleep: PrepareForSleep(true) records the time, and
 * PrepareForSleep(false) emits from that time to now and clears it.
 */
#include "SleepSource.h"

#include "AwayBusNames.h"

namespace velmora {

SleepSource::SleepSource(QDBusConnection systemBus, Clock& clock)
    : m_bus(std::move(systemBus)), m_clock(clock)
{
}

SleepSource::~SleepSource()
{
    stop();
}

QCoro::Task<bool> SleepSource::start(qint64 /*thresholdMs*/)
{
    // A second start keeps the existing connection instead of connecting twice.
    if (!m_listening)
        m_listening = m_bus.connect(awaybus::loginService, awaybus::loginPath, awaybus::loginManagerInterface,
                                    QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    co_return m_listening;
}

void SleepSource::stop()
{
    m_asleepSinceMs.reset();
    if (m_listening)
        m_bus.disconnect(awaybus::loginService, awaybus::loginPath, awaybus::loginManagerInterface,
                         QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    m_listening = false;
}

void SleepSource::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        m_asleepSinceMs = m_clock.nowMs();
    else if (const std::optional<qint64> since = std::exchange(m_asleepSinceMs, std::nullopt))
        emit away(*since, m_clock.nowMs());
}

} // namespace velmora
