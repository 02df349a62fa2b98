/*
 * Turns the time entries store's state into the week properties QML binds to. Plain fields read
 * the store directly, while the week-answered flag and the day totals are derived and cached, so
 * their signals fire only when the derived value itself differs. Each store change compares next
 * with previous field by field and emits only the matching signals. The week actions forward to
 * the store.
 */
#include "TimeEntriesFacade.h"

#include "DropFailure.h"
#include "ReplaceIfChanged.h"
#include "TimeEntriesSelectors.h"
#include "TimeEntriesStore.h"

namespace velmora {
// The caches are filled before the subscription is made, so the first change compares against real
// values rather than defaults.
TimeEntriesFacade::TimeEntriesFacade(TimeEntriesStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_dayTotals(readDayTotals()),
      m_weekAnswered(isWeekAnswered(store.state())),
      m_subscription(store.subscribe([this](const TimeEntriesState& next, const TimeEntriesState& previous) {
          onStoreChanged(next, previous);
      }))
{
}

void TimeEntriesFacade::onStoreChanged(const TimeEntriesState& next, const TimeEntriesState& previous)
{
    if (next.selectedWeekStart != previous.selectedWeekStart)
        emit selectedWeekStartChanged();
    if (next.selectedDayIndex != previous.selectedDayIndex)
        emit selectedDayIndexChanged();
    if (next.isLoading != previous.isLoading)
        emit isLoadingChanged();
    if (replaceIfChanged(m_weekAnswered, isWeekAnswered(m_store.state())))
        emit weekAnsweredChanged();
    if (next.now != previous.now)
        emit nowChanged();
    // A running total grows once a minute, though the clock ticks every second.
    if (replaceIfChanged(m_dayTotals, readDayTotals()))
        emit dayTotalsChanged();
    // Notifies only when the list turns empty or non-empty, not on every edit.
    if (next.entries.isEmpty() != previous.entries.isEmpty())
        emit hasEntriesChanged();
}

// Computes the seven totals of the selected week from the store's state on each call;
// onStoreChanged compares the result with the cache.
QList<double> TimeEntriesFacade::readDayTotals() const
{
    return weekTotals(m_store.state());
}

QDateTime TimeEntriesFacade::selectedWeekStart() const
{
    return m_store.state().selectedWeekStart;
}

int TimeEntriesFacade::selectedDayIndex() const
{
    return m_store.state().selectedDayIndex;
}

bool TimeEntriesFacade::isLoading() const
{
    return m_store.state().isLoading;
}

bool TimeEntriesFacade::weekAnswered() const
{
    return isWeekAnswered(m_store.state());
}

qint64 TimeEntriesFacade::now() const
{
    return m_store.state().now;
}

bool TimeEntriesFacade::hasEntries() const
{
    return !m_store.state().entries.isEmpty();
}

void TimeEntriesFacade::fetchEntries()
{
    fireAndForget(m_store.fetchEntries());
}

void TimeEntriesFacade::nextWeek()
{
    m_store.nextWeek();
}

void TimeEntriesFacade::prevWeek()
{
    m_store.prevWeek();
}

void TimeEntriesFacade::goToToday()
{
    m_store.goToToday();
}

void TimeEntriesFacade::selectDay(int dayIndex)
{
    m_store.selectDay(dayIndex);
}

} // namespace velmora
