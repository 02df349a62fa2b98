/*
 * Builds the day view's user-facing texts from project, task, hours, date and note.
 */
#include "DayRules.h"

#include "ui/core/Durations.h"

namespace velmora {

QString rowLabel(const QString& projectName, const QString& taskName)
{
    return projectName + QStringLiteral(" / ") + taskName;
}

QString deleteQuestion(double storedHours, bool running, const QString& timeFormat)
{
    // The hours are formatted with formatHoursWithUnit in the user's time format. A running timer
    // only appends a sentence.
    QString question = QStringLiteral("Remove this row and delete ") +
                       formatHoursWithUnit(storedHours, timeFormat) + QStringLiteral(" of logged time?");
    if (running)
        question += QStringLiteral(" Its timer is running.");
    return question;
}

QString noteDialogTitle(const QString& label, const QDateTime& date)
{
    return label + QStringLiteral(" \u00b7 ") + dayLabel(date);
}

QString noteButtonName(const std::optional<QString>& note)
{
    // Only the note's presence is tested, so an empty note still reads "Edit note: ".
    return note ? QStringLiteral("Edit note: ") + *note : QStringLiteral("Add a note");
}

QString noteTooltip(const std::optional<QString>& note)
{
    return note ? *note : QStringLiteral("Add a note");
}

QString removeButtonName(const QString& label)
{
    return QStringLiteral("Remove ") + label;
}

} // namespace velmora
