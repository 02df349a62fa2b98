/*
 * Backs Clock with the system wall clock, an elapsed timer started at construction, and
 * QTimer-based timers whose timeout is forwarded as fired.
 */
#include "QtClock.h"

#include <QDateTime>
#include <QTimer>

namespace velmora {
namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(qint64 intervalMs, bool repeating)
    {
        // Coarse timing lets Qt shift each firing by a few percent of the interval to save
        // wake-ups.
        m_timer.setTimerType(Qt::CoarseTimer);
        m_timer.setSingleShot(!repeating);
        m_timer.setInterval(std::chrono::milliseconds(intervalMs));
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::fired);
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

QtClock::QtClock()
{
    m_monotonic.start();
}

qint64 QtClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 QtClock::monotonicMs() const
{
    // Counts from construction, so readings start near zero.
    return m_monotonic.elapsed();
}

std::unique_ptr<ClockTimer> QtClock::startTimer(qint64 intervalMs, bool repeating)
{
    return std::make_unique<QtClockTimer>(intervalMs, repeating);
}

} // namespace velmora
