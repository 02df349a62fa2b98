#pragma once

#include "Records.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace velmora {

// Failure of a data-access operation; the message is a finished sentence for the user.
class QueryError : public std::runtime_error {
public:
    explicit QueryError(const QString& message, bool unreachable = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_unreachable(unreachable)
    {
    }
    const QString& message() const { return m_message; }
    // No answer came from the backend, or only its gateway's word that the service is away.
    bool unreachable() const { return m_unreachable; }

private:
    QString m_message;
    bool m_unreachable = false;
};

struct NewTimeEntry {
    QString userId;
    QString projectId;
    QString taskId;
    QString date;
    double hours = 0;
    std::optional<QString> description; // absent: no member is sent
};

// Either hours alone or description alone (a null description removes the note).
struct TimeEntryPatch {
    std::optional<double> hours;
    std::optional<std::optional<QString>> description;
};

// The signed-in user's record. Without one, couldNotCheck tells a lookup that failed (no answer, a server
// error, a rate limit, a keychain failure: access unknown) from an answer that there is no such user.
struct CurrentUserLookup {
    std::optional<User> user;
    bool couldNotCheck = false;
};

// The data-access API. Every operation but currentUser and appSettings throws QueryError on failure.
class Queries {
public:
    virtual ~Queries() = default;

    virtual QCoro::Task<CurrentUserLookup> currentUser() = 0;
    virtual QCoro::Task<AppSettings> appSettings() = 0;
    virtual QCoro::Task<QList<Project>> projects() = 0;
    virtual QCoro::Task<QList<TimeEntry>> timeEntries(QString userId, QString firstDateKey,
                                                      QString lastDateKey) = 0;
    virtual QCoro::Task<TimeEntry> createTimeEntry(NewTimeEntry entry) = 0;
    virtual QCoro::Task<TimeEntry> updateTimeEntry(QString entryId, TimeEntryPatch patch) = 0;
    virtual QCoro::Task<void> deleteTimeEntry(QString entryId) = 0;
    virtual QCoro::Task<QList<TimerRow>> startTimer(QString entryId) = 0;
    virtual QCoro::Task<QList<TimerRow>> startNewTimer(QString projectId, QString taskId, QString date,
                                                       std::optional<QString> description) = 0;
    virtual QCoro::Task<QList<TimerRow>> stopTimer(std::optional<QString> userId = std::nullopt) = 0;
    virtual QCoro::Task<QList<TimerRow>> setRunningHours(QString entryId, double hours) = 0;
};

} // namespace velmora
