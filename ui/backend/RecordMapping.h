#pragma once

#include "ui/core/Records.h"

#include <QJsonObject>
#include <QJsonValue>

namespace velmora {

// Backend rows made into the records the UI holds. Rows are taken as they come: a missing column
// gives the field's empty value.

Project projectFromRow(const QJsonObject& row);
TimeEntry timeEntryFromRow(const QJsonObject& row);
TimerRow timerRowFromRow(const QJsonObject& row);
User userFromRow(const QJsonObject& row);

// An identifier as text, whether the backend sent it as text or as a number.
QString idText(const QJsonValue& value);
// Hours from a number or a numeric text; 0 when it is neither.
double hoursFrom(const QJsonValue& value);

} // namespace velmora
