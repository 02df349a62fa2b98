#pragma once

#include "ui/foundation/Clock.h"

#include <functional>
#include <memory>

namespace velmora {

// Calls back at every local midnight while it lives, so that what depends on today's date can follow it.
class MidnightWatch {
public:
    MidnightWatch(Clock& clock, std::function<void()> onMidnight);
    ~MidnightWatch();
    MidnightWatch(const MidnightWatch&) = delete;
    MidnightWatch& operator=(const MidnightWatch&) = delete;

private:
    void waitForMidnight();

    Clock& m_clock;
    std::function<void()> m_onMidnight;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace velmora
