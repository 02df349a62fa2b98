#include "MidnightWatch.h"

#include "Durations.h"

#include <algorithm>

namespace velmora {

MidnightWatch::MidnightWatch(Clock& clock, std::function<void()> onMidnight)
    : m_clock(clock), m_onMidnight(std::move(onMidnight))
{
    waitForMidnight();
}

MidnightWatch::~MidnightWatch() = default;

void MidnightWatch::waitForMidnight()
{
    const QDateTime now = localDateTimeOf(m_clock.nowMs());
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
    m_timer = m_clock.startTimer(std::max<qint64>(untilMidnight, 1), false);
    QObject::connect(m_timer.get(), &ClockTimer::fired, m_timer.get(), [this] {
        // The timer that fired is deleted once its signal has returned. A coarse timer may fire a little
        // early: the callback then finds the same date, and the next wait is short.
        m_timer.release()->deleteLater();
        m_onMidnight();
        waitForMidnight();
    });
}

} // namespace velmora
