#include "TrayTitleSync.h"

#include "ui/core/Durations.h"

namespace velmora {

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

std::optional<QString> TrayTitleSync::titleFor(const TimeEntriesState& state, const QString& timeFormat)
{
    for (const TimeEntry& entry : state.entries) {
        if (entry.timerStartedAt)
            return formatElapsed(entry.hours, entry.timerStartedAt, state.now, timeFormat);
    }
    return std::nullopt;
}

void TrayTitleSync::startAfresh()
{
    m_entriesSubscription.reset();
    m_lastTitle.reset();
    m_entriesSubscription =
        m_entries.subscribe([this](const TimeEntriesState&, const TimeEntriesState&) { update(); });
    update();
}

void TrayTitleSync::update()
{
    const std::optional<QString> title = titleFor(m_entries.state(), m_settings.state().timeFormat);
    if (title == m_lastTitle)
        return;
    m_lastTitle = title;
    send(title);
}

QCoro::Task<void> TrayTitleSync::send(std::optional<QString> title)
{
    try {
        // Made before it is awaited: GCC 12 mishandles temporaries inside co_await.
        auto request = m_host.set_tray_title(std::move(title));
        co_await request;
    } catch (const HostCommandError&) {
        // The tray is a mirror of the UI: a refused title changes nothing and the next change is sent anyway.
    }
}

} // namespace velmora
