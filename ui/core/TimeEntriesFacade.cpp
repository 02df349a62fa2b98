#include "TimeEntriesFacade.h"

#include "DayRowGadget.h"
#include "DropFailure.h"
#include "ProjectsStore.h"
#include "QmlValues.h"
#include "ReplaceIfChanged.h"
#include "TimeEntriesStore.h"

namespace velmora {
namespace {

// The project and task of the given ids, as the projects store holds them. A task no longer listed keeps its
// id so that the backend can judge it.
std::pair<Project, Task> resolve(const ProjectsStore& projects, const QString& projectId,
                                 const QString& taskId)
{
    Project project;
    project.id = projectId;
    for (const Project& candidate : projects.state().projects)
        if (candidate.id == projectId)
            project = candidate;
    Task task{taskId, {}};
    for (const Task& candidate : project.tasks)
        if (candidate.id == taskId)
            task = candidate;
    return {project, task};
}

} // namespace

TimeEntriesFacade::TimeEntriesFacade(TimeEntriesStore& store, const ProjectsStore& projects, QObject* parent)
    : QObject(parent), m_store(store), m_projects(projects), m_dayTotals(readDayTotals()),
      m_weekAnswered(store.isWeekAnswered()), m_runningEntry(store.getRunningEntry()),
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
    if (replaceIfChanged(m_weekAnswered, m_store.isWeekAnswered()))
        emit weekAnsweredChanged();
    if (next.error != previous.error)
        emit errorChanged();
    if (next.now != previous.now)
        emit nowChanged();
    // A running total grows once a minute, though the clock ticks every second.
    if (replaceIfChanged(m_dayTotals, readDayTotals()))
        emit dayTotalsChanged();
    if (next.entries.isEmpty() != previous.entries.isEmpty())
        emit hasEntriesChanged();
    if (next.entries != previous.entries)
        emit entriesChanged();
    if (replaceIfChanged(m_runningEntry, m_store.getRunningEntry()))
        emit runningEntryChanged();
}

QList<double> TimeEntriesFacade::readDayTotals() const
{
    QList<double> totals;
    for (int day = 0; day < 7; ++day)
        totals.append(m_store.getHoursForDay(day));
    return totals;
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
    return m_store.isWeekAnswered();
}

QString TimeEntriesFacade::error() const
{
    return m_store.state().error.value_or(QString());
}

qint64 TimeEntriesFacade::now() const
{
    return m_store.state().now;
}

bool TimeEntriesFacade::hasEntries() const
{
    return !m_store.state().entries.isEmpty();
}

QVariantList TimeEntriesFacade::entries() const
{
    return toVariantList(m_store.state().entries);
}

QVariant TimeEntriesFacade::runningEntry() const
{
    const auto running = m_store.getRunningEntry();
    return running ? QVariant::fromValue(TimeEntryGadget(*running)) : QVariant();
}

void TimeEntriesFacade::fetchEntries()
{
    fireAndForget(m_store.fetchEntries());
}

void TimeEntriesFacade::refresh()
{
    fireAndForget(m_store.refresh());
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

QVariantList TimeEntriesFacade::rowsForDay(int dayIndex) const
{
    return toVariantList(m_store.getRowsForDay(dayIndex));
}

double TimeEntriesFacade::hoursForDay(int dayIndex) const
{
    return m_store.getHoursForDay(dayIndex);
}

QString TimeEntriesFacade::dateKeyForDay(int dayIndex) const
{
    return m_store.dateKeyOfDay(dayIndex);
}

QDate TimeEntriesFacade::selectedDate() const
{
    return m_store.getSelectedDate().date();
}

void TimeEntriesFacade::startTimer(const QString& entryId)
{
    fireAndForget(m_store.startTimer(entryId));
}

void TimeEntriesFacade::stopTimer()
{
    fireAndForget(m_store.stopTimer());
}

void TimeEntriesFacade::startNewTimer(const QString& projectId, const QString& taskId, const QString& date,
                                      const QVariant& description)
{
    const auto [project, task] = resolve(m_projects, projectId, taskId);
    fireAndForget(m_store.startNewTimer(project, task, date, optionalText(description)));
}

void TimeEntriesFacade::setHours(const QString& entryId, double hours)
{
    fireAndForget(m_store.setHours(entryId, hours));
}

void TimeEntriesFacade::updateEntryDescription(const QString& entryId, const QVariant& description)
{
    fireAndForget(m_store.updateEntryDescription(entryId, optionalText(description)));
}

void TimeEntriesFacade::deleteEntry(const QString& entryId)
{
    fireAndForget(m_store.deleteEntry(entryId));
}

void TimeEntriesFacade::createEntry(const QString& projectId, const QString& taskId, const QString& date,
                                    double hours, const QVariant& description)
{
    fireAndForget(m_store.createEntry(projectId, taskId, date, hours, optionalText(description)));
}

void TimeEntriesFacade::addPendingRow(const QString& projectId, const QString& taskId, const QString& date)
{
    const auto [project, task] = resolve(m_projects, projectId, taskId);
    m_store.addPendingRow(project, task, date);
}

void TimeEntriesFacade::updatePendingRow(const QString& id, const QVariantMap& fields)
{
    DayRowPatch patch;
    if (fields.contains(QStringLiteral("hours")))
        patch.hours = fields.value(QStringLiteral("hours")).toDouble();
    if (fields.contains(QStringLiteral("description")))
        patch.description = optionalText(fields.value(QStringLiteral("description")));
    m_store.updatePendingRow(id, patch);
}

void TimeEntriesFacade::removePendingRow(const QString& id)
{
    m_store.removePendingRow(id);
}

void TimeEntriesFacade::savePendingRow(const QString& id, double hours, const QVariant& description)
{
    fireAndForget(m_store.savePendingRow(id, hours, optionalText(description)));
}

} // namespace velmora
