/*
 * Turns the day view's gestures into store calls and keeps the overlay state that QML reads. Every
 * entries-store change recomputes the day total. A change beyond onlyTheClockMoved also rebuilds
 * the row model and runs publish. Overlay gestures set m_pickerOpen, m_noteRow, m_newTimerChoice
 * or m_pendingDelete and then call publish. publish compares each derived property with its copy
 * in m_shown and emits only the changed ones. Store tasks pass through fireAndForget, so their
 * effects arrive later as store changes.
 */
#include "DayViewModel.h"

#include "DayRules.h"
#include "ui/core/DropFailure.h"
#include "ui/core/Durations.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/QmlValues.h"
#include "ui/core/ReplaceIfChanged.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesSelectors.h"
#include "ui/core/TimeEntriesStore.h"

namespace velmora {
namespace {

QVariant textOrNull(const std::optional<QString>& text)
{
    // A QVariant holding nullptr lets QML read null rather than an empty string.
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

} // namespace

// m_subscription is declared after m_rows, m_dayTotal and m_shown, so those members exist before
// any store callback can reach them.
DayViewModel::DayViewModel(TimeEntriesStore& entries, const ProjectsStore& projects,
                           const SettingsStore& settings, Clock& clock, QObject* parent)
    : QObject(parent), m_entries(entries), m_projects(projects), m_settings(settings), m_clock(clock),
      m_subscription(
          m_entries.subscribe([this](const TimeEntriesState& next, const TimeEntriesState& previous) {
              onEntriesChanged(next, previous);
          }))
{
    m_rows.setRows(getRowsForDay(m_entries.state(), m_entries.state().selectedDayIndex));
    m_dayTotal = dayTotal();
    publish();
}

void DayViewModel::onEntriesChanged(const TimeEntriesState& next, const TimeEntriesState& previous)
{
    // The total is checked first on every change, so clock ticks still update it.
    if (replaceIfChanged(m_dayTotal, dayTotal()))
        emit dayTotalChanged();
    // When only the clock moved, rows are not rebuilt and publish is skipped. todayIndex and
    // selectedIsToday therefore refresh only on other changes or gestures.
    if (onlyTheClockMoved(next, previous))
        return;
    m_rows.setRows(getRowsForDay(next, next.selectedDayIndex));
    publish();
}

// replaceIfChanged is used as a test, and each signal fires only when the stored copy was
// replaced.
void DayViewModel::publish()
{
    if (replaceIfChanged(m_shown.pickerOpen, pickerOpen()))
        emit pickerOpenChanged();
    if (replaceIfChanged(m_shown.noteOpen, noteOpen()))
        emit noteOpenChanged();
    if (replaceIfChanged(m_shown.noteTitle, noteTitle()))
        emit noteTitleChanged();
    if (replaceIfChanged(m_shown.noteValue, noteValue()))
        emit noteValueChanged();
    if (replaceIfChanged(m_shown.noteRequired, noteRequired()))
        emit noteRequiredChanged();
    if (replaceIfChanged(m_shown.confirmOpen, confirmOpen()))
        emit confirmOpenChanged();
    if (replaceIfChanged(m_shown.confirmTitle, confirmTitle()))
        emit confirmTitleChanged();
    if (replaceIfChanged(m_shown.confirmMessage, confirmMessage()))
        emit confirmMessageChanged();
    if (replaceIfChanged(m_shown.todayIndex, todayIndex()))
        emit todayIndexChanged();
    if (replaceIfChanged(m_shown.selectedIsToday, selectedIsToday()))
        emit selectedIsTodayChanged();
    if (replaceIfChanged(m_shown.errorText, errorText()))
        emit errorTextChanged();
}

DayViewModel::~DayViewModel() = default;

QString DayViewModel::noteTitle() const
{
    const QDateTime date = getSelectedDate(m_entries.state());
    // The new-timer dialog takes precedence over a row's note, just as in noteValue and
    // noteRequired.
    if (m_newTimerChoice)
        return noteDialogTitle(velmora::rowLabel(m_newTimerChoice->project.name, m_newTimerChoice->task.name),
                               date);
    if (m_noteRow)
        return noteDialogTitle(velmora::rowLabel(m_noteRow->project.name, m_noteRow->task.name), date);
    return {};
}

QVariant DayViewModel::noteValue() const
{
    // A new timer has no note yet, and a closed dialog has none, so both give null.
    if (m_newTimerChoice || !m_noteRow)
        return QVariant::fromValue(nullptr);
    return textOrNull(m_noteRow->description);
}

bool DayViewModel::noteRequired() const
{
    // choose only opens the new-timer dialog for projects that require a note, so this is true
    // there.
    if (m_newTimerChoice)
        return true;
    return m_noteRow && m_noteRow->project.requireNote;
}

QString DayViewModel::confirmTitle() const
{
    return m_pendingDelete
               ? velmora::rowLabel(m_pendingDelete->row.project.name, m_pendingDelete->row.task.name)
               : QString();
}

QString DayViewModel::confirmMessage() const
{
    return m_pendingDelete ? m_pendingDelete->question : QString();
}

int DayViewModel::todayIndex() const
{
    // The clock is read on each call, so the value is only as fresh as the last publish.
    return todayIndexInWeek(m_entries.state(), m_clock.nowMs());
}

double DayViewModel::dayTotal() const
{
    return getHoursForDay(m_entries.state(), m_entries.state().selectedDayIndex);
}

QString DayViewModel::errorText() const
{
    return errorOfSelectedDay(m_entries.state());
}

bool DayViewModel::selectedIsToday() const
{
    return isSelectedDayToday(m_entries.state(), m_clock.nowMs());
}

void DayViewModel::openPicker()
{
    m_pickerOpen = true;
    publish();
}

void DayViewModel::closePicker()
{
    m_pickerOpen = false;
    publish();
}

void DayViewModel::choose(const QString& projectId, const QString& taskId)
{
    // The picker closes in every outcome, including an unknown project or task, and each path
    // publishes that.
    m_pickerOpen = false;
    const QList<Project>& projects = m_projects.state().projects;
    const auto project =
        std::find_if(projects.cbegin(), projects.cend(), [&](const Project& p) { return p.id == projectId; });
    if (project == projects.cend()) {
        publish();
        return;
    }
    const auto task = std::find_if(project->tasks.cbegin(), project->tasks.cend(),
                                   [&](const Task& t) { return t.id == taskId; });
    if (task == project->tasks.cend()) {
        publish();
        return;
    }
    // Another day gets an unsaved row. Today either opens the note dialog first or starts a timer
    // without a description.
    if (!selectedIsToday()) {
        m_entries.addPendingRow(*project, *task, selectedDateKey());
    } else if (project->requireNote) {
        m_newTimerChoice = TimerChoice{*project, *task};
    } else {
        fireAndForget(m_entries.startNewTimer(*project, *task, selectedDateKey(), std::nullopt));
    }
    publish();
}

void DayViewModel::changeHours(const QString& rowId, double hours)
{
    const std::optional<DayRow> row = rowOfSelectedDay(rowId);
    // An id not among the selected day's rows is ignored.
    if (!row)
        return;
    if (!isPendingRow(row->id)) {
        fireAndForget(m_entries.setHours(row->id, hours));
        return;
    }
    // Zero or negative hours on an unsaved row only patch it locally; nothing is saved.
    if (hours <= 0) {
        m_entries.updatePendingRow(row->id, DayRowPatch{.hours = hours});
        return;
    }
    if (needsNote(*row)) {
        m_entries.updatePendingRow(row->id, DayRowPatch{.hours = hours});
        // The copy carries the new hours for saveNote. An unsaved 0h row set to 1.5 on a project
        // needing a note later saves 1.5 with the note.
        DayRow noteRow = *row;
        noteRow.hours = hours;
        m_noteRow = noteRow;
        publish();
        return;
    }
    savePendingRow(*row, hours, row->description);
}

void DayViewModel::requestDelete(const QString& rowId)
{
    const std::optional<DayRow> row = rowOfSelectedDay(rowId);
    if (!row)
        return;
    // Unsaved rows are dropped at once, with no confirmation.
    if (isPendingRow(row->id)) {
        m_entries.removePendingRow(row->id);
        return;
    }
    m_pendingDelete = PendingDelete{
        *row, deleteQuestion(row->hours, row->timerStartedAt.has_value(), m_settings.state().timeFormat)};
    publish();
}

void DayViewModel::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    // The confirmation state is left in place here; closeConfirm is what clears it.
    fireAndForget(m_entries.deleteEntry(m_pendingDelete->row.id));
}

void DayViewModel::closeConfirm()
{
    m_pendingDelete.reset();
    publish();
}

void DayViewModel::openNote(const QString& rowId)
{
    // An unknown id gives nullopt, so the dialog stays closed.
    m_noteRow = rowOfSelectedDay(rowId);
    publish();
}

void DayViewModel::saveNote(const QVariant& value)
{
    const std::optional<QString> note = optionalText(value);
    if (m_newTimerChoice) {
        // The choice is cleared in the same step, so the following publish closes the new-timer
        // dialog.
        const TimerChoice choice = *std::exchange(m_newTimerChoice, std::nullopt);
        fireAndForget(m_entries.startNewTimer(choice.project, choice.task, selectedDateKey(), note));
    } else if (m_noteRow && isPendingRow(m_noteRow->id)) {
        m_entries.updatePendingRow(m_noteRow->id, DayRowPatch{.description = note});
        // An unsaved row keeps the note locally, and it is saved only once its hours are positive.
        if (m_noteRow->hours > 0)
            savePendingRow(*m_noteRow, m_noteRow->hours, note);
    } else if (m_noteRow) {
        fireAndForget(m_entries.updateEntryDescription(m_noteRow->id, note));
    }
    publish();
}

void DayViewModel::closeNote()
{
    m_noteRow.reset();
    m_newTimerChoice.reset();
    publish();
}

void DayViewModel::startTimer(const QString& rowId)
{
    fireAndForget(m_entries.startTimer(rowId));
}

void DayViewModel::stopTimer()
{
    fireAndForget(m_entries.stopTimer());
}

QString DayViewModel::dayOfMonth(const QDate& weekStart, int dayIndex) const
{
    // The label is for weekStart's start of day moved by dayIndex days.
    return dayOfMonthLabel(addDays(weekStart.startOfDay(), dayIndex));
}

QString DayViewModel::rowLabel(const QString& projectName, const QString& taskName) const
{
    return velmora::rowLabel(projectName, taskName);
}

QString DayViewModel::noteButtonName(const QVariant& note) const
{
    return velmora::noteButtonName(optionalText(note));
}

QString DayViewModel::noteTooltip(const QVariant& note) const
{
    return velmora::noteTooltip(optionalText(note));
}

QString DayViewModel::removeButtonName(const QString& projectName, const QString& taskName) const
{
    return velmora::removeButtonName(velmora::rowLabel(projectName, taskName));
}

std::optional<DayRow> DayViewModel::rowOfSelectedDay(const QString& rowId) const
{
    // The rows are rebuilt from the current state, so an id QML still holds from removed rows
    // resolves to nullopt.
    for (const DayRow& row : getRowsForDay(m_entries.state(), m_entries.state().selectedDayIndex))
        if (row.id == rowId)
            return row;
    return std::nullopt;
}

QString DayViewModel::selectedDateKey() const
{
    return velmora::selectedDateKey(m_entries.state());
}

void DayViewModel::savePendingRow(const DayRow& row, double hours, const std::optional<QString>& note)
{
    // Only the row's id goes to the store; hours and note come from the arguments.
    fireAndForget(m_entries.savePendingRow(row.id, hours, note));
}

} // namespace velmora
