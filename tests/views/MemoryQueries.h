#pragma once

#include "ui/core/Queries.h"
#include "ui/foundation/Clock.h"

#include <QList>

namespace velmora::testing {

// A small data-access layer held in memory, for driving the real stores from view tests. It keeps the
// backend's rules the views depend on: hours in (0, 200], a note on every entry of a project that
// requires one, one running timer whose elapsed minutes are added to the hours when it stops.
class MemoryQueries final : public Queries {
public:
    explicit MemoryQueries(Clock& clock) : m_clock(clock) {}

    QString userId = QStringLiteral("user-1");
    QList<Project> projectList;
    QList<TimeEntry> entries;
    AppSettings settings;
    // The next call of any operation fails with this message.
    QString failNext;
    // Every call fails as a request that got no answer does.
    bool offline = false;
    // Answers take this long on the clock.
    qint64 answerDelayMs = 0;
    QStringList calls;

    QString timestamp(qint64 ms) const;
    TimeEntry& addEntry(const QString& projectId, const QString& taskId, const QString& date, double hours,
                        std::optional<QString> note = std::nullopt);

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

private:
    QCoro::Task<void> answer(QString call);
    TimeEntry* find(const QString& id);
    const Project* project(const QString& id) const;
    void check(const TimeEntry& entry) const;
    QList<TimerRow> stopRunning();
    TimerRow rowOf(const TimeEntry& entry) const;

    Clock& m_clock;
    int m_nextId = 1;
};

} // namespace velmora::testing
