/*
 * Keeps the tray title in step with the running entry and the time-format setting. A settings
 * subscription restarts the entries subscription whenever the format changes. Each entries change
 * recomputes the title through titleFor. update sends the title only when it differs from the last
 * one sent.
 */
#include "TrayTitleSync.h"

#include "ui/core/Durations.h"
#include "ui/core/TimeEntriesSelectors.h"

namespace velmora {

// The settings subscription is made before startAfresh, so a later format change always restarts
// the entries subscription.
TrayTitleSync::TrayTitleSync(TimeEntriesStore& entries, SettingsStore& settings, HostCommands& host)
    : m_entries(entries), m_settings(settings), m_host(host)
{
    m_settingsSubscription =
        m_settings.subscribe([this](const SettingsState& next, const SettingsState& previous) {
            if (next.timeFormat != previous.timeFormat)
                startAfresh();
        });
    startAfresh();
}

TrayTitleSync::~TrayTitleSync() = default;

TrayTitleSync::TrayTitle TrayTitleSync::titleFor(const TimeEntriesState& state, const QString& timeFormat)
{
    const std::optional<TimeEntry> entry = getRunningEntry(state);
    if (!entry)
        return {};
    // The running text is set only when both the project and the task have a name. Otherwise it
    // stays empty and only the total is sent.
    TrayTitle title{formatElapsed(entry->hours, entry->timerStartedAt, state.now, timeFormat), std::nullopt};
    if (!entry->project.name.isEmpty() && !entry->task.name.isEmpty())
        title.running = entry->project.name + QStringLiteral(" / ") + entry->task.name;
    return title;
}

void TrayTitleSync::startAfresh()
{
    m_entriesSubscription.reset();
    // Forgetting the last title makes the next update send the newly formatted text. When nothing
    // runs, the title equals the blank one and nothing is sent.
    m_lastTitle = {};
    m_entriesSubscription =
        m_entries.subscribe([this](const TimeEntriesState&, const TimeEntriesState&) { update(); });
    update();
}

void TrayTitleSync::update()
{
    const TrayTitle title = titleFor(m_entries.state(), m_settings.state().timeFormat);
    if (title == m_lastTitle)
        return;
    m_lastTitle = title;
    send(title);
}

// The title is taken by value, so the coroutine frame owns it after update has returned.
QCoro::Task<void> TrayTitleSync::send(TrayTitle title)
{
    try {
        // Made before it is awaited: GCC 12 mishandles temporaries inside co_await.
        auto request = m_host.set_tray_title(std::move(title.title), std::move(title.running));
        co_await request;
    } catch (const HostCommandError&) {
        // The tray is a mirror of the UI: a refused title changes nothing and the next change is sent anyway.
    }
}

} // namespace velmora
