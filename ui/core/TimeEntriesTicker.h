#pragma once

#include "TimeEntriesState.h"
#include "ui/foundation/Clock.h"
#include "ui/foundation/Store.h"

#include <memory>

namespace velmora {

// Moves the time-entries state's `now` while an entry runs: every second while someone sees the seconds (the
// popover is open), otherwise just after the running total's minute turns, which is all the tray's label and
// the day totals show, so a hidden program wakes once a minute instead of every second.
class TimeEntriesTicker {
public:
    TimeEntriesTicker(Store<TimeEntriesState>& store, Clock& clock);
    ~TimeEntriesTicker();
    TimeEntriesTicker(const TimeEntriesTicker&) = delete;
    TimeEntriesTicker& operator=(const TimeEntriesTicker&) = delete;

    bool isRunning() const { return m_timer != nullptr; }
    // Sets `now` at once and keeps it moving until stopped.
    void start();
    // `now` keeps its last value.
    void stop();
    // At first the seconds are seen. Seen again, the clock catches up at once.
    void setSecondsSeen(bool seen);

private:
    void schedule();
    void tick();
    // Until just after the running total's next whole minute.
    qint64 msUntilNextMinute() const;

    Store<TimeEntriesState>& m_store;
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_secondsSeen = true;
};

} // namespace velmora
