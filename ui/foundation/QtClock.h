#pragma once

#include "Clock.h"

#include <QElapsedTimer>

namespace velmora {

// Production clock: the system's wall clock and Qt's timers on the current thread's event loop.
class QtClock final : public Clock {
public:
    QtClock();
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<ClockTimer> startTimer(qint64 intervalMs, bool repeating) override;

private:
    QElapsedTimer m_monotonic;
};

} // namespace velmora
