#pragma once

#include "IdleReadings.h"
#include "IdleSource.h"
#include "ui/foundation/Clock.h"

#include <functional>
#include <memory>

namespace velmora {

// A source that can only be asked, not listened to (the X server's screen saver extension): asked once a
// minute, and only between start and stop, that is while a timer runs.
class PolledIdleSource final : public IdleSource {
    Q_OBJECT
public:
    using ReadIdleMs = std::function<std::optional<qint64>()>;
    static constexpr qint64 intervalMs = 60'000;

    PolledIdleSource(Clock& clock, ReadIdleMs readIdleMs);
    ~PolledIdleSource() override;

    // False when a first reading cannot be had.
    QCoro::Task<bool> start(qint64 thresholdMs) override;
    void stop() override;

private:
    void poll();

    Clock& m_clock;
    ReadIdleMs m_readIdleMs;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<IdleReadings> m_readings;
};

} // namespace velmora
