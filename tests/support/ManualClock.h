#pragma once

#include "ui/foundation/Clock.h"

#include <QList>
#include <QPointer>

namespace velmora::testing {

// A clock that moves only when the test advances it. Timers fire in order of their due time, with
// nowMs() set to that due time while they fire; coroutines waiting on sleep() resume inside advance().
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'765'000'000'000) : m_now(startMs) {}

    qint64 nowMs() const override { return m_now; }
    qint64 monotonicMs() const override { return m_now - m_start; }
    std::unique_ptr<ClockTimer> startTimer(qint64 intervalMs, bool repeating) override;

    void setNow(qint64 ms) { m_now = ms; }
    // Moves time forward by ms, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Number of timers that are running now.
    int activeTimerCount() const;

private:
    friend class ManualClockTimer;
    qint64 m_now;
    qint64 m_start = m_now;
    QList<QPointer<ClockTimer>> m_timers;
};

} // namespace velmora::testing
