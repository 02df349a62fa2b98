/*
 * Raises a desktop notification when the running time entry passes one of the hour marks in
 * markHours. Any change in the entries store or the settings calls follow. follow reruns check
 * only when the running entry's id, stored hours, start timestamp or the enabled flag differ from
 * the last values seen. check notifies for the highest mark passed and records every mark up to it
 * in m_told, so no mark is told twice. It then starts one timer for the next mark, and that timer
 * calls check again when it fires.
 */
#include "LongTimerWatch.h"

#include "AwayNotice.h"
#include "ui/core/Durations.h"

#include <array>

namespace velmora {
namespace {

// Ascending order matters: check takes the first mark not yet reached as the next one to wait for.
constexpr std::array<int, 2> markHours{10, 16};
constexpr qint64 minuteMs = 60'000;

} // namespace

LongTimerWatch::LongTimerWatch(TimeEntriesStore& entries, Clock& clock, AwaySettings& settings,
                               DesktopNotifier& notifier)
    : m_entries(entries), m_clock(clock), m_settings(settings), m_notifier(notifier)
{
    m_entriesSubscription = m_entries.subscribe([this](const auto&, const auto&) { follow(); });
    m_settingsSubscription = m_settings.subscribe([this](const auto&, const auto&) { follow(); });
    // Runs once at construction, so a timer that is already running is checked without waiting for
    // a change.
    follow();
}

void LongTimerWatch::follow()
{
    const std::optional<TimeEntry> entry = m_entries.getRunningEntry();
    std::optional<Running> running;
    if (entry)
        running = Running{entry->id, entry->hours, entry->timerStartedAt};
    const bool enabled = m_settings.preferences().enabled;
    // Running's defaulted == compares all three fields, so editing the stored hours or the start
    // time also reschedules.
    if (running == m_running && enabled == m_enabled)
        return;
    m_running = running;
    m_enabled = enabled;
    check();
}

void LongTimerWatch::check()
{
    // Dropping the pending timer first keeps at most one timer pending at a time.
    m_nextMark.reset();
    if (!m_running || !m_enabled)
        return;
    const qint64 now = m_clock.nowMs();
    const qint64 total = totalMinutes(m_running->hours, m_running->timerStartedAt, now);
    // The highest mark passed is told once; a mark passed before it is not told afterwards.
    std::optional<int> passed;
    std::optional<int> next;
    for (const int hours : markHours) {
        if (total >= hours * 60)
            passed = hours;
        else if (!next)
            next = hours;
    }
    if (passed) {
        for (const int hours : markHours) {
            // Example: at a total of 1020 minutes, passed is 16 and next stays empty; keys "id:10"
            // and "id:16" are both inserted, but only 16 is notified.
            if (hours <= *passed && !m_told.contains(m_running->id + u':' + QString::number(hours))) {
                m_told.insert(m_running->id + u':' + QString::number(hours));
                if (hours == *passed) {
                    const std::optional<TimeEntry> entry = m_entries.getRunningEntry();
                    if (entry) [[maybe_unused]]
                        const auto telling =
                            m_notifier.notify(longTimerText(entryLabel(*entry), hours), QString(), {});
                }
            }
        }
    }
    const std::optional<qint64> startedAt =
        m_running->timerStartedAt ? parseTimestampMs(*m_running->timerStartedAt) : std::nullopt;
    if (!next || !startedAt)
        return;
    // The total reaches a whole minute m at the start plus (m - stored minutes) minutes.
    const qint64 stored = totalMinutes(m_running->hours, std::nullopt, now);
    // Example: if stored comes to 570 minutes and next is 10, the mark falls 30 minutes after the
    // start, that is 1,800,000 ms later.
    const qint64 dueMs = *startedAt + (qint64(*next) * 60 - stored) * minuteMs;
    // A due time already in the past is clamped to 1 ms, so the timer still fires at once.
    m_nextMark = m_clock.startTimer(std::max<qint64>(dueMs - now, 1), false);
    QObject::connect(m_nextMark.get(), &ClockTimer::fired, m_nextMark.get(), [this] {
        // The timer that fired is deleted once its signal has returned.
        m_nextMark.release()->deleteLater();
        check();
    });
}

} // namespace velmora
