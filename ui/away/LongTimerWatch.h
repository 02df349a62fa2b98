#pragma once

#include "AwaySettings.h"
#include "DesktopNotifier.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/foundation/Clock.h"

#include <QSet>

#include <memory>
#include <optional>

namespace velmora {

// Tells once when a running timer passes 10 hours and once more past 16, by a desktop notification. It
// sets one timer for the next mark instead of looking at every tick.
class LongTimerWatch {
public:
    LongTimerWatch(TimeEntriesStore& entries, Clock& clock, AwaySettings& settings,
                   DesktopNotifier& notifier);
    LongTimerWatch(const LongTimerWatch&) = delete;
    LongTimerWatch& operator=(const LongTimerWatch&) = delete;

private:
    struct Running {
        QString id;
        double hours = 0;
        std::optional<QString> timerStartedAt;
        bool operator==(const Running&) const = default;
    };
    void follow();
    void check();

    TimeEntriesStore& m_entries;
    Clock& m_clock;
    AwaySettings& m_settings;
    DesktopNotifier& m_notifier;
    Subscription m_entriesSubscription;
    Subscription m_settingsSubscription;
    std::optional<Running> m_running;
    bool m_enabled = false;
    std::unique_ptr<ClockTimer> m_nextMark;
    QSet<QString> m_told; // "entry id:hours" already notified
};

} // namespace velmora
