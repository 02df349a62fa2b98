#pragma once

#include "AuthUserSource.h"
#include "JsonText.h"
#include "RestResult.h"
#include "ui/core/Queries.h"

namespace velmora {

class RestClient;

// The data-access API over the REST client. Holds no state: each operation is one request (two for
// currentUser, which first asks the auth service who is signed in).
class DataAccess final : public Queries {
public:
    DataAccess(RestClient& rest, AuthUserSource& authUsers);

    QCoro::Task<CurrentUserLookup> currentUser() override;
    QCoro::Task<AppSettings> appSettings() override;
    QCoro::Task<QList<Project>> projects() override;
    QCoro::Task<QList<TimeEntry>> timeEntries(QString userId, QString firstDateKey,
                                              QString lastDateKey) override;
    QCoro::Task<TimeEntry> createTimeEntry(NewTimeEntry entry) override;
    QCoro::Task<TimeEntry> updateTimeEntry(QString entryId, TimeEntryPatch patch) override;
    QCoro::Task<void> deleteTimeEntry(QString entryId) override;
    QCoro::Task<QList<TimerRow>> startTimer(QString entryId) override;
    QCoro::Task<QList<TimerRow>> startNewTimer(QString projectId, QString taskId, QString date,
                                               std::optional<QString> description) override;
    QCoro::Task<QList<TimerRow>> stopTimer(std::optional<QString> userId = std::nullopt) override;
    QCoro::Task<QList<TimerRow>> setRunningHours(QString entryId, double hours) override;

    // The column lists in the interface's embedding syntax.
    static const QString kProjectColumns;
    static const QString kEntryColumns;

private:
    QCoro::Task<QList<TimerRow>> callTimerFunction(QString function, OrderedJson arguments, QString fallback);

    RestClient& m_rest;
    AuthUserSource& m_authUsers;
};

} // namespace velmora
