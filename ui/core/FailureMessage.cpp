/*
 * Turns a data-access failure into the sentence shown to the user. An unreachable backend gets a
 * fixed lead plus the clause for the action that did not happen; any other failure shows its own
 * message, or the caller's fallback when that message is empty.
 */
#include "FailureMessage.h"

namespace velmora {
namespace {

QString notDone(FailedAction action)
{
    switch (action) {
    case FailedAction::LoadWeek:
        return QStringLiteral("the time shown may be out of date.");
    case FailedAction::CreateEntry:
        return QStringLiteral("the new entry was not saved.");
    case FailedAction::SaveHours:
        return QStringLiteral("the hours were not saved.");
    case FailedAction::SaveNote:
        return QStringLiteral("the note was not saved.");
    case FailedAction::DeleteEntry:
        return QStringLiteral("the entry was not deleted.");
    case FailedAction::StartTimer:
        return QStringLiteral("the timer was not started.");
    case FailedAction::StopTimer:
        return QStringLiteral("the timer was not stopped.");
    case FailedAction::ChangeRunningTime:
        return QStringLiteral("the timer's time was not changed.");
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return QStringLiteral("changes were not saved.");
}

} // namespace

QString failureMessage(const QueryError& failure, FailedAction action, const QString& fallback)
{
    // Unreachability is checked first, so a message carried by an unreachable failure is never
    // shown.
    if (failure.unreachable())
        return QStringLiteral("Can't reach Velmora \u2014 ") + notDone(action);
    return failure.message().isEmpty() ? fallback : failure.message();
}

} // namespace velmora
