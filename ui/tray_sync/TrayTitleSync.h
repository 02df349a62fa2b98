#pragma once

#include "src/host_command/HostCommands.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/foundation/Subscription.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

// Shows the running entry's total beside the tray icon while the main screen is up. The title is computed
// on every store change (each second while a timer runs) but sent only when its text changes.
class TrayTitleSync {
public:
    TrayTitleSync(TimeEntriesStore& entries, SettingsStore& settings, HostCommands& host);
    // Stops following the store without sending anything: the signed-out blank comes from the session sync.
    ~TrayTitleSync();
    TrayTitleSync(const TrayTitleSync&) = delete;
    TrayTitleSync& operator=(const TrayTitleSync&) = delete;

    // What the tray shows: the running total, and what the timer runs on for the icon's tool-tip.
    struct TrayTitle {
        std::optional<QString> title;
        std::optional<QString> running; // "Brand Refresh / Concept"
        bool operator==(const TrayTitle&) const = default;
    };

    // The title the store's state calls for now: nothing without a running entry.
    static TrayTitle titleFor(const TimeEntriesState& entries, const QString& timeFormat);

private:
    void startAfresh();
    void update();
    QCoro::Task<void> send(TrayTitle title);

    TimeEntriesStore& m_entries;
    SettingsStore& m_settings;
    HostCommands& m_host;
    Subscription m_entriesSubscription;
    Subscription m_settingsSubscription;
    TrayTitle m_lastTitle;
};

} // namespace velmora
