#include "AwayGuard.h"

#include "ui/core/DropFailure.h"
#include "ui/core/Durations.h"

#include <QPointer>

#include <algorithm>

namespace velmora {
namespace {

constexpr qint64 minuteMs = 60'000;
const QString keepKey = QStringLiteral("keep");
const QString discardKey = QStringLiteral("discard");
const QString stopKey = QStringLiteral("stop");

} // namespace

AwayGuard::AwayGuard(TimeEntriesStore& entries, Clock& clock, AwaySettings& settings, IdleSource& idle,
                     DesktopNotifier& notifier)
    : m_entries(entries), m_clock(clock), m_settings(settings), m_idle(idle), m_notifier(notifier)
{
    connect(&m_idle, &IdleSource::away, this, &AwayGuard::onAway);
    connect(&m_notifier, &DesktopNotifier::actionInvoked, this, &AwayGuard::onNotificationAction);
    m_entriesSubscription =
        m_entries.subscribe([this](const auto&, const auto&) { followEntriesAndSettings(); });
    m_settingsSubscription =
        m_settings.subscribe([this](const auto&, const auto&) { followEntriesAndSettings(); });
    followEntriesAndSettings();
}

AwayGuard::~AwayGuard()
{
    m_idle.stop();
    if (m_notificationId)
        m_notifier.close(*m_notificationId);
}

Subscription AwayGuard::subscribe(Store<AwayGuardState>::Listener listener)
{
    return m_store.subscribe(std::move(listener));
}

// Runs on every change of the entries (every second while a timer runs): cheap unless something changed.
void AwayGuard::followEntriesAndSettings()
{
    const std::optional<TimeEntry> running = m_entries.getRunningEntry();
    const AwayPreferences& preferences = m_settings.preferences();
    const std::optional<QString> runningId = running ? std::optional(running->id) : std::nullopt;
    const std::optional<AwayNotice>& notice = state().notice;
    if (notice && (!preferences.enabled || runningId != notice->entryId))
        dismiss(false);

    std::optional<qint64> listenMs;
    if (running && preferences.enabled)
        listenMs = qint64(preferences.thresholdMinutes) * minuteMs;
    if (runningId != m_runningId)
        m_answeredUntilMs = 0; // another timer: earlier answers were about the previous one
    m_runningId = runningId;
    if (listenMs == m_listeningMs)
        return;
    m_listeningMs = listenMs;
    if (listenMs) [[maybe_unused]]
        const auto starting = m_idle.start(*listenMs);
    else
        m_idle.stop();
}

void AwayGuard::onAway(qint64 leftAtMs, qint64 backAtMs)
{
    if (!m_listeningMs || state().answering)
        return;
    // A span already answered is not asked about again (two sources may report the same absence).
    leftAtMs = std::max(leftAtMs, m_answeredUntilMs);
    if (backAtMs - leftAtMs < *m_listeningMs)
        return;
    [[maybe_unused]] const auto asking = askAfterRefresh(leftAtMs, backAtMs);
}

QCoro::Task<void> AwayGuard::askAfterRefresh(qint64 leftAtMs, qint64 backAtMs)
{
    // After a long absence the week may be stale (the timer stopped on another device overnight): ask
    // about the timer the backend has now.
    QPointer<AwayGuard> self(this);
    co_await m_entries.fetchEntries();
    if (!self || !m_listeningMs || state().answering)
        co_return;
    leftAtMs = std::max(leftAtMs, m_answeredUntilMs);
    const std::optional<TimeEntry> running = m_entries.getRunningEntry();
    if (!running || backAtMs - leftAtMs < *m_listeningMs)
        co_return;
    const std::optional<AwayNotice>& current = state().notice;
    if (current && current->entryId == running->id && leftAtMs <= current->backAtMs &&
        backAtMs >= current->leftAtMs) {
        // The same absence seen by another source (asleep while idle): one question for all of it.
        leftAtMs = std::min(leftAtMs, current->leftAtMs);
        backAtMs = std::max(backAtMs, current->backAtMs);
    }
    const std::optional<qint64> startedAt =
        running->timerStartedAt ? parseTimestampMs(*running->timerStartedAt) : std::nullopt;
    // A timer started during the absence was started on purpose, elsewhere.
    if (!startedAt || *startedAt > leftAtMs)
        co_return;
    show(AwayNotice{running->id, entryLabel(*running), leftAtMs, backAtMs,
                    totalMinutes(running->hours, running->timerStartedAt, leftAtMs)});
}

void AwayGuard::show(const AwayNotice& notice)
{
    if (state().notice == notice)
        return;
    m_store.setState([&notice](AwayGuardState& s) { s.notice = notice; });
    [[maybe_unused]] const auto notifying = notify(notice);
}

QCoro::Task<void> AwayGuard::notify(AwayNotice notice)
{
    QPointer<AwayGuard> self(this);
    QList<NotificationAction> choices;
    choices.append(NotificationAction{keepKey, QStringLiteral("Keep")});
    choices.append(NotificationAction{discardKey, QStringLiteral("Discard the away time")});
    choices.append(NotificationAction{stopKey, stopAtLeaveLabel(notice)});
    const std::optional<uint> id =
        co_await m_notifier.notify(awayText(notice), QString(), choices, m_notificationId);
    if (!self || !id)
        co_return;
    if (state().notice == notice)
        m_notificationId = id;
    else
        m_notifier.close(*id); // answered or gone while the server was being asked
}

void AwayGuard::dismiss(bool answered)
{
    if (!state().notice)
        return;
    if (answered)
        m_answeredUntilMs = std::max(m_answeredUntilMs, state().notice->backAtMs);
    if (const std::optional<uint> id = std::exchange(m_notificationId, std::nullopt))
        m_notifier.close(*id);
    m_store.setState([](AwayGuardState& s) {
        s.notice.reset();
        s.answering = false;
    });
}

void AwayGuard::onNotificationAction(uint id, const QString& key)
{
    if (!m_notificationId || id != *m_notificationId)
        return;
    if (key == keepKey)
        keep();
    else if (key == discardKey || key == stopKey)
        fireAndForget(answerFromNotification(key == stopKey));
}

QCoro::Task<void> AwayGuard::answerFromNotification(bool stop)
{
    // Answered without the popover, which refreshes the week when it opens: the timer may have stopped
    // elsewhere meanwhile, and then the question is gone.
    QPointer<AwayGuard> self(this);
    co_await m_entries.fetchEntries();
    if (!self || !state().notice)
        co_return;
    if (stop)
        co_await stopAtLeave();
    else
        co_await discard();
}

bool AwayGuard::beginAnswer()
{
    if (!state().notice || state().answering)
        return false;
    m_store.setState([](AwayGuardState& s) { s.answering = true; });
    return true;
}

void AwayGuard::keep()
{
    if (beginAnswer())
        dismiss(true);
}

QCoro::Task<void> AwayGuard::discard()
{
    if (!beginAnswer())
        co_return;
    const AwayNotice notice = *state().notice;
    const std::optional<TimeEntry> running = m_entries.getRunningEntry();
    if (!running || running->id != notice.entryId) {
        dismiss(false);
        co_return;
    }
    const qint64 now = totalMinutes(running->hours, running->timerStartedAt, m_clock.nowMs());
    // The backend keeps a running entry at 0 hours only when it was just started: a minute is the least.
    const qint64 kept = std::max<qint64>(now - notice.awayMinutes(), 1);
    QPointer<AwayGuard> self(this);
    try {
        co_await m_entries.setHours(notice.entryId, double(kept) / 60.0);
    } catch (const QueryError&) {
        if (self)
            m_store.setState([](AwayGuardState& s) { s.answering = false; });
        throw;
    }
    if (self)
        dismiss(true);
}

QCoro::Task<void> AwayGuard::stopAtLeave()
{
    if (!beginAnswer())
        co_return;
    const AwayNotice notice = *state().notice;
    // Counted as answered before the stop lands: the stopped timer takes the question away by itself.
    m_answeredUntilMs = std::max(m_answeredUntilMs, notice.backAtMs);
    QPointer<AwayGuard> self(this);
    try {
        co_await m_entries.stopTimer();
    } catch (const QueryError&) {
        if (self)
            m_store.setState([](AwayGuardState& s) { s.answering = false; });
        throw;
    }
    if (!self)
        co_return;
    dismiss(true);
    // A stopped entry holds at least a minute, as the backend requires.
    const qint64 kept = std::max<qint64>(notice.minutesAtLeave, 1);
    for (const TimeEntry& entry : m_entries.state().entries) {
        if (entry.id == notice.entryId && !entry.isRunning() && totalMinutes(entry.hours, {}, 0) != kept) {
            co_await m_entries.updateEntry(notice.entryId, double(kept) / 60.0);
            break;
        }
    }
}

} // namespace velmora
