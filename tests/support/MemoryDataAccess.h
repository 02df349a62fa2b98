#pragma once

#include "ParkedCall.h"
#include "ui/core/Queries.h"
#include "ui/foundation/Clock.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::testing {

// The data-access port held in memory, for driving the real stores from tests. It keeps the backend's rules
// the stores and views depend on: hours in (0, 200], a note on every entry of a project that requires one,
// one running timer whose elapsed minutes are added to the hours when it stops. Calls of the operations a
// test names in `held` are not answered from memory: they wait, in `calls`, until the test answers or fails
// them, in any order.
class MemoryDataAccess final : public Queries {
public:
    // The operations' names, as `held` and `log` give them.
    static QSet<QString> everyOperation();

    explicit MemoryDataAccess(Clock& clock, QSet<QString> held = {});
    MemoryDataAccess(const MemoryDataAccess&) = delete;
    MemoryDataAccess& operator=(const MemoryDataAccess&) = delete;
    // Held calls the test left unanswered fail, so that no coroutine stays suspended (and leaks) forever.
    ~MemoryDataAccess() override;

    QString userId = QStringLiteral("user-1");
    QList<Project> projectList;
    QList<TimeEntry> entries;
    AppSettings settings;
    // What currentUser answers; none: the user of userId.
    std::optional<CurrentUserLookup> userLookup;
    // The next call of any operation answered from memory fails with this message.
    QString failNext;
    // Every call answered from memory fails as a request that got no answer does.
    bool offline = false;
    // Answers from memory take this long on the clock.
    qint64 answerDelayMs = 0;
    // Every call received, by operation name; a week's load as "timeEntries 2026-01-05..2026-01-11".
    QStringList log;

    QSet<QString> held;
    QList<std::shared_ptr<ParkedCall>> calls; // the held calls, in the order received
    QList<std::shared_ptr<ParkedCall>> callsOf(const QString& operation) const;
    std::shared_ptr<ParkedCall> last() const { return calls.isEmpty() ? nullptr : calls.last(); }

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
    // The held call of an operation, or null when memory answers it.
    std::shared_ptr<ParkedCall> holdIfHeld(const QString& operation, const QStringList& args = QStringList());

    QCoro::Task<CurrentUserLookup> lookUpUser();
    QCoro::Task<AppSettings> readSettings();
    QCoro::Task<QList<Project>> readProjects();
    QCoro::Task<QList<TimeEntry>> readWeek(QString user, QString first, QString last);
    QCoro::Task<TimeEntry> create(NewTimeEntry fields);
    QCoro::Task<TimeEntry> update(QString entryId, TimeEntryPatch patch);
    QCoro::Task<void> remove(QString entryId);
    QCoro::Task<QList<TimerRow>> start(QString entryId);
    QCoro::Task<QList<TimerRow>> startNew(QString projectId, QString taskId, QString date,
                                          std::optional<QString> description);
    QCoro::Task<QList<TimerRow>> stop();
    QCoro::Task<QList<TimerRow>> setRunning(QString entryId, double hours);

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
