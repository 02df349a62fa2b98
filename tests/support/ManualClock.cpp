/*
 * Simulated clock whose timers fire only inside advance, in order of due time. startTimer records
 * each timer under a QPointer, so timers the caller destroys drop out of the list. advance
 * repeatedly picks the earliest active timer that falls due by the target. It sets the time to
 * that timer's due time and fires it, then delivers queued meta-calls before looking again.
 */
#include "ManualClock.h"

#include <QCoreApplication>
#include <QEvent>

#include <limits>

namespace velmora::testing {

class ManualClockTimer final : public ClockTimer {
public:
    ManualClockTimer(qint64 dueMs, qint64 intervalMs, bool repeats)
        : due(dueMs), interval(intervalMs), repeating(repeats)
    {
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    qint64 due;
    qint64 interval;
    bool repeating;
    bool active = true;
};

std::unique_ptr<ClockTimer> ManualClock::startTimer(qint64 intervalMs, bool repeating)
{
    auto timer = std::make_unique<ManualClockTimer>(m_now + intervalMs, intervalMs, repeating);
    m_timers.append(QPointer<ClockTimer>(timer.get()));
    return timer;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        ManualClockTimer* next = nullptr;
        qint64 nextDue = std::numeric_limits<qint64>::max();
        // Pruned on every pass because a slot run by the previous firing may have deleted timers.
        m_timers.removeIf([](const QPointer<ClockTimer>& t) { return t.isNull(); });
        for (const auto& pointer : std::as_const(m_timers)) {
            auto* timer = static_cast<ManualClockTimer*>(pointer.data());
            if (timer->active && timer->due <= target && timer->due < nextDue) {
                next = timer;
                nextDue = timer->due;
            }
        }
        if (!next)
            break;
        // max keeps time from going backwards when a timer's due time is already past, e.g. after
        // setNow moved the clock forward.
        m_now = std::max(m_now, nextDue);
        // A repeating timer becomes due one interval later, at least 1 ms, so a zero interval
        // still moves forward; e.g. due 1000 with interval 250 fires again at 1250 if the target
        // reaches it.
        if (next->repeating)
            next->due += std::max<qint64>(next->interval, 1);
        else
            next->active = false;
        emit next->fired(); // may destroy `next` or start new timers
        // Coroutines awaiting a signal resume through queued calls: run them at this moment of time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Time ends at the target even when no timer fell due.
    m_now = target;
}

int ManualClock::activeTimerCount() const
{
    int count = 0;
    for (const auto& pointer : m_timers)
        if (pointer && static_cast<const ManualClockTimer*>(pointer.data())->active)
            ++count;
    return count;
}

} // namespace velmora::testing
