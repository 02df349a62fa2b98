#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// "Website / Design"
QString rowLabel(const QString& projectName, const QString& taskName);
// "Remove this row and delete 1.50h of logged time? Its timer is running." The stored hours only.
QString deleteQuestion(double storedHours, bool running, const QString& timeFormat);
// "Website / Design · Mon 5 Jan"
QString noteDialogTitle(const QString& label, const QDateTime& date);
// Accessible name of a row's note button: "Edit note: …" or "Add a note".
QString noteButtonName(const std::optional<QString>& note);
// Tooltip of a row's text block: the note, or "Add a note".
QString noteTooltip(const std::optional<QString>& note);
QString removeButtonName(const QString& label);

} // namespace velmora
