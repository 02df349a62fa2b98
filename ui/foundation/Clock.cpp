/*
 * Builds sleep from a one-shot timer, so it follows this clock's time.
 */
#include "Clock.h"

#include <QCoroSignal>

namespace velmora {

QCoro::Task<void> Clock::sleep(qint64 ms)
{
    const auto timer = startTimer(ms, false);
    co_await qCoro(timer.get(), &ClockTimer::fired);
}

} // namespace velmora
