#pragma once

#include "Queries.h"

#include <QString>

namespace velmora {

// What the user asked for when a request failed, so that the message can say what did not happen.
enum class FailedAction {
    LoadWeek,
    CreateEntry,
    SaveHours,
    SaveNote,
    DeleteEntry,
    StartTimer,
    StopTimer,
    ChangeRunningTime,
};

// The sentence shown for a failed action. Without the backend: that it could not be reached and what was
// not done ("Can't reach Velmora — the timer was not stopped."). Otherwise the data-access message, which
// already names the rule that refused it, or `fallback` when it carries none.
QString failureMessage(const QueryError& failure, FailedAction action, const QString& fallback);

} // namespace velmora
