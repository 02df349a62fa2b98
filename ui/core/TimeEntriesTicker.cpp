#include "TimeEntriesTicker.h"

#include "Durations.h"
#include "TimeEntriesSelectors.h"

namespace velmora {
namespace {

constexpr qint64 kTickMs = 1000;
constexpr qint64 kMinuteMs = 60'000;
// Coarse timers may fire up to a second early; the minute's tick comes this much after the turn, never
// before.
constexpr qint64 kMinuteTickLateMs = 1000;

} // namespace

TimeEntriesTicker::TimeEntriesTicker(Store<TimeEntriesState>& store, Clock& clock)
    : m_store(store), m_clock(clock)
{
}

TimeEntriesTicker::~TimeEntriesTicker() = default;

void TimeEntriesTicker::start()
{
    if (m_timer)
        return;
    tick();
    schedule();
}

void TimeEntriesTicker::stop()
{
    m_timer.reset();
}

void TimeEntriesTicker::setSecondsSeen(bool seen)
{
    if (seen == m_secondsSeen)
        return;
    m_secondsSeen = seen;
    if (!m_timer)
        return;
    m_timer.reset();
    if (seen)
        tick();
    schedule();
}

void TimeEntriesTicker::schedule()
{
    if (m_secondsSeen) {
        m_timer = m_clock.startTimer(kTickMs, true);
        QObject::connect(m_timer.get(), &ClockTimer::fired, m_timer.get(), [this] { tick(); });
        return;
    }
    m_timer = m_clock.startTimer(msUntilNextMinute(), false);
    QObject::connect(m_timer.get(), &ClockTimer::fired, m_timer.get(), [this] {
        // The spent timer is still delivering this signal: it goes once the signal is over.
        m_timer.release()->deleteLater();
        tick();
        if (!m_timer && getRunningEntry(m_store.state()))
            schedule();
    });
}

void TimeEntriesTicker::tick()
{
    m_store.setState([&](TimeEntriesState& s) { s.now = m_clock.nowMs(); });
}

qint64 TimeEntriesTicker::msUntilNextMinute() const
{
    const qint64 now = m_clock.nowMs();
    const auto running = getRunningEntry(m_store.state());
    const auto startedMs =
        running ? parseTimestampMs(running->timerStartedAt.value_or(QString())) : std::nullopt;
    const qint64 elapsed = startedMs ? now - *startedMs : 0;
    const qint64 untilTurn = elapsed < 0 ? -elapsed : kMinuteMs - elapsed % kMinuteMs;
    return untilTurn + kMinuteTickLateMs;
}

} // namespace velmora
