/*
 * Runs the focus-driven poll. Gaining focus refreshes at once and starts a repeating clock timer,
 * losing focus destroys the timer, and each tick decides whether to refresh.
 */
#include "PollController.h"

namespace velmora {

PollController::PollController(Clock& clock, std::function<void()> refresh,
                               std::function<bool()> timerRunning, QObject* parent)
    : QObject(parent), m_clock(clock), m_refresh(std::move(refresh)), m_timerRunning(std::move(timerRunning))
{
}

PollController::~PollController() = default;

void PollController::focusGained()
{
    m_refresh();
    // Repeated focus refreshes again but keeps the running timer and its tick count.
    if (m_timer)
        return;
    m_ticks = 0;
    m_timer = m_clock.startTimer(kIntervalMs, true);
    connect(m_timer.get(), &ClockTimer::fired, this, &PollController::tick);
    emit pollingChanged();
}

void PollController::focusLost()
{
    if (!m_timer)
        return;
    m_timer.reset();
    emit pollingChanged();
}

void PollController::tick()
{
    ++m_ticks;
    if (m_timerRunning() || m_ticks % kIdleTicksPerRefresh == 0)
        m_refresh();
}

} // namespace velmora
