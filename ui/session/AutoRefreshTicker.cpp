/*
 * Runs the tick on a repeating clock timer, and once more as soon as `ready` resolves. Each stop
 * or start bumps a generation counter, so a pending first tick can tell it was abandoned.
 */
#include "AutoRefreshTicker.h"

#include "ui/foundation/Clock.h"

namespace velmora {

AutoRefreshTicker::AutoRefreshTicker(Clock& clock, qint64 intervalMs, Step ready, Step tick)
    : m_clock(clock), m_intervalMs(intervalMs), m_ready(std::move(ready)), m_tick(std::move(tick))
{
}

AutoRefreshTicker::~AutoRefreshTicker() = default;

void AutoRefreshTicker::start()
{
    stop();
    m_timer = m_clock.startTimer(m_intervalMs, true);
    connect(m_timer.get(), &ClockTimer::fired, this, [this] { auto running = m_tick(); });
    auto first = firstTick(m_generation);
}

void AutoRefreshTicker::stop()
{
    ++m_generation;
    m_timer.reset();
}

QCoro::Task<void> AutoRefreshTicker::firstTick(quint64 generation)
{
    co_await m_ready();
    // Both checks are needed: a stop followed by a start leaves a timer, but under a newer
    // generation.
    if (generation == m_generation && m_timer)
        co_await m_tick();
}

} // namespace velmora
