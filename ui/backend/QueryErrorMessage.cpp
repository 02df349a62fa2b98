/*
 * Maps backend error codes to the sentences the user sees, and sorts out the results whose backend
 * could not be reached.
 */
#include "QueryErrorMessage.h"

namespace velmora {

QString queryErrorMessage(const RestError& error, const QString& fallback)
{
    // 23514 is a check violation, 42501 an insufficient privilege (row-level security).
    if (error.code == QLatin1String("23514")) {
        // The note rule and the hours range share one check code, so the message text tells them
        // apart.
        if (error.message.contains(QLatin1String("requires a note")))
            return QStringLiteral("This project needs a note on every time entry.");
        return QStringLiteral("Hours must be more than 0 and no more than 200.");
    }
    if (error.code == QLatin1String("42501"))
        return QStringLiteral("You can only log your own time.");
    return error.message.isEmpty() ? fallback : error.message;
}

bool backendUnreachable(const RestResult& result)
{
    return result.error &&
           (result.status == 0 || result.status == 502 || result.status == 503 || result.status == 504);
}

} // namespace velmora
