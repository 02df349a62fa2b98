/*
 * Tests the time-entries store against an in-memory data access and a manual clock, so every
 * backend answer or failure and every tick happens only when a test asks for it. Each test builds
 * a Fixture, sends store actions through run, and then answers, fails or leaves pending the
 * recorded calls in any order it needs. Checks read the store's state and the free helpers (rows,
 * entries and hours for a day, selected date, week answered), along with the clock's count of
 * active timers. Together they pin down optimistic updates and rollbacks, error messages, dropping
 * of stale answers, navigation and ticking.
 */
#include "StoreTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/core/Durations.h"
#include "ui/core/TimeEntriesStore.h"

#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;
using velmora::testing::MemoryDataAccess;
using velmora::testing::run;

namespace {

// Builds the instant from a local date and time, so every expectation below depends on the time
// zone the test runs in.
qint64 localMs(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s)).toMSecsSinceEpoch();
}

// Wednesday 16 December 2026, 10:00 in Berlin (09:00 UTC).
const qint64 kWednesday = localMs(2026, 12, 16, 10, 0);
const QString kStartedAtTen = QStringLiteral("2026-12-16T09:00:00.000000+00:00");

// Every project belongs to the same client. The color defaults to a fixed value, and callers can
// pass std::nullopt to check that a project without a color is kept as picked.
Project project(const QString& id, std::optional<QString> color = QStringLiteral("#111111"))
{
    return Project{id, "Project " + id, std::move(color), "active", false, Client{"c1", "Client", "#999999"},
                   {}};
}

Task task(const QString& id)
{
    return Task{id, "Task " + id};
}

// Every entry belongs to user u1, project p1 and task t1. Only a set timerStartedAt marks an entry
// as running, and the tests read that to expect one active clock timer after a load.
TimeEntry entry(const QString& id, const QString& date, double hours, std::optional<QString> startedAt = {})
{
    TimeEntry e;
    e.id = id;
    e.userId = "u1";
    e.projectId = "p1";
    e.taskId = "t1";
    e.date = date;
    e.hours = hours;
    e.timerStartedAt = std::move(startedAt);
    e.project = project("p1");
    e.task = task("t1");
    return e;
}

// A row as the timer operations answer it: id, hours, start time and extra columns, which stay
// empty unless a test fills them in.
TimerRow timerRow(const QString& id, double hours, std::optional<QString> startedAt = {})
{
    return TimerRow{id, hours, std::move(startedAt), {}};
}

// Reduces entries to their ids in order, so a comparison checks both which rows are present and
// their order.
QStringList ids(const QList<TimeEntry>& entries)
{
    QStringList list;
    for (const auto& e : entries)
        list << e.id;
    return list;
}

QStringList ids(const QList<DayRow>& rows)
{
    QStringList list;
    for (const auto& r : rows)
        list << r.id;
    return list;
}

// Wires one store to a clock and a recording data access, so each test starts from a known time
// with no calls made.
struct Fixture {
    explicit Fixture(qint64 now = kWednesday) : clock(now) {}

    // Loads the given entries as the answer to a fresh fetch.
    void load(const QList<TimeEntry>& entries)
    {
        // The load must issue exactly one new call. Answering queries.last() only makes sense when
        // that call is the fetch just started.
        const auto before = queries.calls.size();
        const auto outcome = run(store.fetchEntries());
        QCOMPARE(queries.calls.size(), before + 1);
        queries.last()->answer(entries);
        // The fetch counts as finished only once the answer has been delivered, because the data
        // access holds every call until a test settles it.
        QVERIFY(outcome->finished);
    }
    // Returns null when no entry has that id. The pointer points into the store's current entries,
    // so re-read it after any later store change.
    const TimeEntry* find(const QString& id) const
    {
        for (const auto& e : store.state().entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }

    // Declaration order matters: queries is built from clock and store from both, and members are
    // initialised in the order they are declared.
    ManualClock clock;
    MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
    // The store reads this through the lambda on each call, so resetting or replacing it changes
    // the user for later actions without rebuilding the store.
    std::optional<QString> userId = QStringLiteral("u1");
    TimeEntriesStore store{queries, [this] { return userId; }, clock};
};

// One value for each store call covered by the failure table, so a single test body can dispatch
// to any of them.
enum class Action {
    Fetch,
    Create,
    Update,
    SetIdleHours,
    UpdateDescription,
    Delete,
    StartTimer,
    StartNewTimer,
    StopTimer,
    SetRunningHours
};

} // namespace

// Needed so QTest::addColumn<Action> can hold the enum in a data column.
Q_DECLARE_METATYPE(Action)

class TestTimeEntriesStore : public QObject {
    Q_OBJECT
private slots:
    // Weeks start on Monday. A late Sunday evening belongs to the week that began six days earlier
    // (index 6), and Monday's first minute is index 0 of its own week.
    void startsOnTheWeekAndDayOfItsCreation_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<QDate>("weekStart");
        QTest::addColumn<int>("dayIndex");
        QTest::newRow("Sunday") << localMs(2026, 12, 20, 23, 30) << QDate(2026, 12, 14) << 6;
        QTest::newRow("Monday") << localMs(2026, 12, 14, 0, 0) << QDate(2026, 12, 14) << 0;
        QTest::newRow("Wednesday") << kWednesday << QDate(2026, 12, 14) << 2;
    }
    void startsOnTheWeekAndDayOfItsCreation()
    {
        QFETCH(qint64, now);
        QFETCH(QDate, weekStart);
        QFETCH(int, dayIndex);
        // The constructor alone must not fetch or start a clock timer. The checks below also
        // confirm that now is taken from the clock at construction.
        Fixture f(now);
        const auto& s = f.store.state();
        QCOMPARE(s.selectedWeekStart, QDateTime(weekStart, QTime(0, 0)));
        QCOMPARE(s.selectedDayIndex, dayIndex);
        QCOMPARE(s.now, now);
        QVERIFY(s.entries.isEmpty());
        QVERIFY(s.pendingRows.isEmpty());
        QVERIFY(!s.isLoading);
        QVERIFY(!s.error);
        QCOMPARE(f.clock.activeTimerCount(), 0);
        QVERIFY(f.queries.calls.isEmpty());
    }

    void withoutAUserNothingIsSent()
    {
        Fixture f;
        // With no user, fetch, create and start-timer all finish without sending anything. Moving
        // the week still changes state but triggers no fetch.
        f.userId.reset();
        int changes = 0;
        const auto sub = f.store.subscribe([&](const auto&, const auto&) { ++changes; });
        QVERIFY(run(f.store.fetchEntries())->finished);
        QVERIFY(run(f.store.createEntry("p1", "t1", "2026-12-16", 1, std::nullopt))->finished);
        QVERIFY(run(f.store.startNewTimer(project("p1"), task("t1"), "2026-12-16", std::nullopt))->finished);
        f.store.nextWeek();
        QVERIFY(f.queries.calls.isEmpty());
        QVERIFY(!f.store.state().isLoading);
        QCOMPARE(changes, 1); // the week moved; nothing else happened
    }

    void loadsTheSelectedWeek()
    {
        Fixture f;
        // A pending row on a day of the week, used to show that a load keeps pending rows instead
        // of replacing them.
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-15");
        const auto outcome = run(f.store.fetchEntries());
        const auto call = f.queries.last();
        QCOMPARE(call->operation, QStringLiteral("timeEntries"));
        // The fetch covers the selected week from its Monday to its Sunday, each as a date with no
        // time, and names the current user first.
        QCOMPARE(call->args, (QStringList{"u1", "2026-12-14", "2026-12-20"}));
        // isLoading is true from the moment the fetch is sent until its answer arrives.
        QVERIFY(f.store.state().isLoading);
        call->answer(QList<TimeEntry>{entry("a", "2026-12-14", 1), entry("b", "2026-12-16", 2)});
        QVERIFY(outcome->finished);
        QVERIFY(!f.store.state().isLoading);
        QCOMPARE(ids(f.store.state().entries), (QStringList{"a", "b"}));
        QCOMPARE(f.store.state().pendingRows.size(), 1);
    }

    // A failed load with its own text shows that text. A failure with an empty message falls back
    // to the store's own sentence.
    void aFailedLoadKeepsEntriesAndTheErrorUntilASuccess_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mapped message") << "Could not load your time"
                                        << "Could not load your time";
        QTest::newRow("no message") << ""
                                    << "Failed to fetch entries";
    }
    void aFailedLoadKeepsEntriesAndTheErrorUntilASuccess()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        Fixture f;
        f.load({entry("a", "2026-12-14", 1)});
        // The failure is kept in the state and not passed on through the outcome, which is why
        // failed->failure stays empty.
        const auto failed = run(f.store.fetchEntries());
        f.queries.last()->fail(message);
        QVERIFY(failed->finished);
        QVERIFY(!failed->failure);
        QCOMPARE(f.store.state().error, std::optional<QString>(shown));
        QVERIFY(!f.store.state().isLoading);
        QCOMPARE(ids(f.store.state().entries), QStringList{"a"});

        // A reload does not blink the message away; it goes when a load succeeds.
        const auto next = run(f.store.fetchEntries());
        // The old error survives while the next load is in flight. Only a successful answer
        // replaces the entries and clears the error.
        QCOMPARE(f.store.state().error, std::optional<QString>(shown));
        QVERIFY(f.store.state().isLoading);
        f.queries.last()->answer(QList<TimeEntry>{});
        QVERIFY(f.store.state().entries.isEmpty());
        QVERIFY(!f.store.state().error);
    }

    // A success clears only a message that was there when its request began.
    void aSuccessDoesNotClearALaterFailure()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        // The load starts before the update, so no error exists when the load begins and its later
        // success must not clear the update's failure.
        const auto load = run(f.store.fetchEntries());
        const auto update = run(f.store.updateEntry("a", 2));
        f.queries.callsOf("updateTimeEntry")[0]->fail("Hours must be more than 0 and no more than 200.");
        f.queries.callsOf("timeEntries").last()->answer(QList<TimeEntry>{entry("a", "2026-12-16", 1)});
        QCOMPARE(f.store.state().error,
                 std::optional<QString>("Hours must be more than 0 and no more than 200."));
        // An update failure is tied to the date of the entry it concerned.
        QCOMPARE(f.store.state().errorDate, std::optional<QString>("2026-12-16"));

        // This update begins while the error is shown, so its success may clear both the error and
        // its date.
        const auto another = run(f.store.updateEntry("a", 3));
        f.queries.callsOf("updateTimeEntry")[1]->answer(entry("a", "2026-12-16", 3));
        QVERIFY(!f.store.state().error);
        QVERIFY(!f.store.state().errorDate);
    }

    void twoQuickHourChangesEndWithTheSecondAnswer_data()
    {
        QTest::addColumn<bool>("firstAnswerFirst");
        QTest::newRow("answers in order") << true;
        QTest::newRow("answers reversed") << false;
    }
    // Each update is applied locally at once. Whatever order the answers come in, the entry ends
    // equal to the second answer, description included.
    void twoQuickHourChangesEndWithTheSecondAnswer()
    {
        QFETCH(bool, firstAnswerFirst);
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        const auto first = run(f.store.updateEntry("a", 1.5));
        QCOMPARE(f.find("a")->hours, 1.5);
        const auto second = run(f.store.updateEntry("a", 2));
        QCOMPARE(f.find("a")->hours, 2.0);

        const auto calls = f.queries.callsOf("updateTimeEntry");
        QCOMPARE(calls.size(), 2);
        // The patch carries only the changed field. Hours are set and the description is left
        // untouched.
        QCOMPARE(calls[0]->patch->hours, std::optional(1.5));
        QVERIFY(!calls[0]->patch->description);
        auto firstAnswer = entry("a", "2026-12-16", 1.5);
        firstAnswer.description = "first";
        auto secondAnswer = entry("a", "2026-12-16", 2);
        secondAnswer.description = "second";
        if (firstAnswerFirst) {
            calls[0]->answer(firstAnswer);
            // An answer to an older change must not overwrite a newer local change that is still
            // waiting for its own answer.
            QCOMPARE(f.find("a")->hours, 2.0); // the later change stands
            calls[1]->answer(secondAnswer);
        } else {
            calls[1]->answer(secondAnswer);
            calls[0]->answer(firstAnswer);
        }
        QVERIFY(first->finished && second->finished);
        QCOMPARE(*f.find("a"), secondAnswer);
    }

    // A failed update restores the entries as they were when it began, which also undoes a delete
    // that succeeded in the meantime.
    void aFailedUpdatePutsTheWholeListBack()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1), entry("b", "2026-12-16", 3)});
        const auto update = run(f.store.updateEntry("a", 1.5));
        const auto removal = run(f.store.deleteEntry("b"));
        // The delete succeeds first and removes b, so the rollback below has to bring b back.
        f.queries.callsOf("deleteTimeEntry")[0]->answer();
        QCOMPARE(ids(f.store.state().entries), QStringList{"a"});
        f.queries.callsOf("updateTimeEntry")[0]->fail("Hours must be more than 0 and no more than 200.");
        QVERIFY(update->finished && !update->failure);
        QCOMPARE(f.find("a")->hours, 1.0);
        // The list as it was when the update began: the deleted row shows again until the next load.
        QCOMPARE(ids(f.store.state().entries), (QStringList{"a", "b"}));
        QCOMPARE(f.store.state().error,
                 std::optional<QString>("Hours must be more than 0 and no more than 200."));
    }

    // Rows hold the operation each action sends, whether the change shows before the answer, the
    // store's fallback text, whether the raw failure is passed on through the outcome, and the
    // ending of the can't-reach sentence. Day is the date of the affected entry; stop and
    // running-hours use the running entry's day.
    void everyFailureIsRecordedAndUndoneAsItsActionPrescribes_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("showsAtOnce");
        QTest::addColumn<QString>("ownText");
        QTest::addColumn<bool>("passesOn");
        QTest::addColumn<QString>("unreachable"); // what the message says was not done without a backend
        QTest::addColumn<QString>("day");         // the day the message belongs to; empty: the week

        const QString wed = QStringLiteral("2026-12-16");
        const QString tue = QStringLiteral("2026-12-15");
        QTest::newRow("fetchEntries") << Action::Fetch << "timeEntries" << false << "Failed to fetch entries"
                                      << false << "the time shown may be out of date."
                                      << "";
        QTest::newRow("createEntry") << Action::Create << "createTimeEntry" << false
                                     << "Failed to create entry" << true << "the new entry was not saved."
                                     << wed;
        QTest::newRow("updateEntry") << Action::Update << "updateTimeEntry" << true
                                     << "Failed to update entry" << false << "the hours were not saved."
                                     << wed;
        QTest::newRow("setHours idle")
            << Action::SetIdleHours << "updateTimeEntry" << true << "Failed to update entry" << false
            << "the hours were not saved." << wed;
        QTest::newRow("updateEntryDescription")
            << Action::UpdateDescription << "updateTimeEntry" << true << "The note was not saved." << true
            << "the note was not saved." << wed;
        QTest::newRow("deleteEntry") << Action::Delete << "deleteTimeEntry" << true
                                     << "Could not delete that entry" << true << "the entry was not deleted."
                                     << wed;
        QTest::newRow("startTimer") << Action::StartTimer << "startTimer" << false
                                    << "Failed to start the timer" << true << "the timer was not started."
                                    << wed;
        QTest::newRow("startNewTimer")
            << Action::StartNewTimer << "startNewTimer" << false << "Failed to start the timer" << true
            << "the timer was not started." << wed;
        QTest::newRow("stopTimer") << Action::StopTimer << "stopTimer" << false << "Failed to stop the timer"
                                   << true << "the timer was not stopped." << tue;
        QTest::newRow("setHours running")
            << Action::SetRunningHours << "setRunningHours" << false << "Failed to update the timer" << true
            << "the timer's time was not changed." << tue;
    }
    // Each row runs three failures: a rule message shown as given, an empty message that falls
    // back to the row's own text, and a connection refusal that produces the can't-reach sentence.
    // In every case entries return to what was loaded, the running entry keeps ticking, and
    // nothing is retried.
    void everyFailureIsRecordedAndUndoneAsItsActionPrescribes()
    {
        QFETCH(Action, action);
        QFETCH(QString, operation);
        QFETCH(bool, showsAtOnce);
        QFETCH(QString, ownText);
        QFETCH(bool, passesOn);
        QFETCH(QString, unreachable);
        QFETCH(QString, day);

        const QString noAnswer = QStringLiteral("ConnectionRefusedError: Connection refused");
        for (const QString& message :
             {QStringLiteral("You can only log your own time."), QString(), noAnswer}) {
            Fixture f;
            // Entry a is idle on the Wednesday. Entry r runs on the Tuesday, so stop and
            // running-hours record that day as the error date.
            const QList<TimeEntry> loaded{entry("a", "2026-12-16", 1),
                                          entry("r", "2026-12-15", 2, kStartedAtTen)};
            f.load(loaded);
            const auto before = f.queries.calls.size();
            const auto outcome = [&] {
                switch (action) {
                case Action::Fetch:
                    return run(f.store.fetchEntries());
                case Action::Create:
                    return run(f.store.createEntry("p1", "t1", "2026-12-16", 1, std::nullopt));
                case Action::Update:
                    return run(f.store.updateEntry("a", 4));
                case Action::SetIdleHours:
                    return run(f.store.setHours("a", 4));
                case Action::UpdateDescription:
                    return run(f.store.updateEntryDescription("a", QStringLiteral("note")));
                case Action::Delete:
                    return run(f.store.deleteEntry("a"));
                case Action::StartTimer:
                    return run(f.store.startTimer("a"));
                case Action::StartNewTimer:
                    return run(f.store.startNewTimer(project("p1"), task("t1"), "2026-12-16", std::nullopt));
                case Action::StopTimer:
                    return run(f.store.stopTimer());
                case Action::SetRunningHours:
                    return run(f.store.setHours("r", 5));
                }
                // Only reached if the switch falls through for a value it does not name, so the
                // lambda returns on every path.
                return run(f.store.fetchEntries());
            }();
            QCOMPARE(f.queries.calls.size(), before + 1);
            QCOMPARE(f.queries.last()->operation, operation);
            // Only the optimistic actions (update, idle hours, note, delete) change the list
            // before any answer. Create and the timer actions wait for the backend.
            QCOMPARE(f.store.state().entries != loaded, showsAtOnce);

            // The second argument is true only for the connection-refused text. That is the case
            // expected to produce the can't-reach sentence rather than the raw text.
            f.queries.last()->fail(message, message == noAnswer);
            QVERIFY(outcome->finished);
            QCOMPARE(f.store.state().entries, loaded);
            // The data-access sentence names the rule that refused; without a backend, what was not done.
            const QString expectedError = message == noAnswer ? "Can't reach Velmora \u2014 " + unreachable
                                          : message.isEmpty() ? ownText
                                                              : message;
            QCOMPARE(f.store.state().error.value_or(QString()), expectedError);
            QCOMPARE(f.store.state().errorDate.value_or(QString()), day);
            // Actions marked passesOn hand the raw message, possibly empty, back to the caller as
            // well as recording it in the state. Fetch, update and idle hours keep it in the state
            // only.
            QCOMPARE(outcome->failure.has_value(), passesOn);
            if (passesOn)
                QCOMPARE(*outcome->failure, message);
            QCOMPARE(f.clock.activeTimerCount(), 1); // the running entry still runs
            // No follow-up fetch or retry is sent after a failure.
            QCOMPARE(f.queries.calls.size(), before + 1);
        }
    }

    void startingATimerWhileAnotherRuns_data()
    {
        QTest::addColumn<bool>("backendReportsTheStoppedEntry");
        QTest::newRow("both rows returned") << true;
        QTest::newRow("only the started row") << false;
    }
    // Starting b while a runs shows nothing until the backend answers. The answer may or may not
    // include a row for the timer it stopped.
    void startingATimerWhileAnotherRuns()
    {
        QFETCH(bool, backendReportsTheStoppedEntry);
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen), entry("b", "2026-12-16", 2)});
        const auto outcome = run(f.store.startTimer("b"));
        QVERIFY(!f.find("b")->timerStartedAt); // nothing is shown before the answer
        const QString startedB = QStringLiteral("2026-12-16T09:30:00Z");
        QList<TimerRow> rows{timerRow("b", 2, startedB)};
        if (backendReportsTheStoppedEntry)
            rows.prepend(timerRow("a", 1.5));
        // When a's row is included, its hours come from the answer. When it is missing, a is
        // stopped locally with its old hours, and the store then sends a fetch to get the
        // backend's view.
        f.queries.last()->answer(rows);
        QVERIFY(outcome->finished && !outcome->failure);

        QVERIFY(!f.find("a")->timerStartedAt);
        QCOMPARE(f.find("a")->hours, backendReportsTheStoppedEntry ? 1.5 : 1.0);
        QCOMPARE(f.find("b")->timerStartedAt, std::optional(startedB));
        QCOMPARE(f.store.getRunningEntry()->id, QStringLiteral("b"));
        // Exactly one clock timer stays active, now for b.
        QCOMPARE(f.clock.activeTimerCount(), 1);
        // A timer cleared on a guess asks the backend for its view.
        QCOMPARE(f.queries.callsOf("timeEntries").size(), backendReportsTheStoppedEntry ? 1 : 2);
    }

    void stoppingAtZeroHoursRemovesTheEntry()
    {
        Fixture f;
        // Entry a runs with zero hours. Stopping it with a zero-hour answer removes it from the
        // list instead of keeping an empty row.
        f.load({entry("a", "2026-12-16", 0, kStartedAtTen), entry("b", "2026-12-16", 2)});
        QCOMPARE(f.clock.activeTimerCount(), 1);
        const auto outcome = run(f.store.stopTimer());
        QCOMPARE(f.queries.last()->args, QStringList{}); // no user id: the backend stops the caller's timer
        f.queries.last()->answer(QList<TimerRow>{timerRow("a", 0)});
        QVERIFY(outcome->finished);
        QCOMPARE(ids(f.store.state().entries), QStringList{"b"});
        QCOMPARE(f.clock.activeTimerCount(), 0);
        // The stopped row was named in the answer, so no refetch is needed.
        QCOMPARE(f.queries.callsOf("timeEntries").size(), 1);
    }

    // A new timer's entry is built from the answer's columns but keeps the project and task
    // objects the caller picked, including a project without a color. The answer also carries the
    // previously running entry with its final hours.
    void startingANewTimerAppendsTheEntryWithThePickedProjectAndTask()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen), entry("b", "2026-12-16", 2)});
        const Project picked = project("p2", std::nullopt);
        const Task pickedTask = task("t9");
        const auto outcome =
            run(f.store.startNewTimer(picked, pickedTask, "2026-12-16", QStringLiteral("note")));
        const auto call = f.queries.last();
        QCOMPARE(call->args, (QStringList{"p2", "t9", "2026-12-16"}));
        QCOMPARE(call->description, std::optional<QString>("note"));
        // Nothing is added before the answer.
        QCOMPARE(f.store.state().entries.size(), 2);

        TimerRow created = timerRow("n", 0, QStringLiteral("2026-12-16T09:45:00Z"));
        created.columns = QJsonObject{{"id", "n"},
                                      {"userId", "u1"},
                                      {"projectId", "p2"},
                                      {"taskId", "t9"},
                                      {"date", "2026-12-16"},
                                      {"hours", 0},
                                      {"description", "note"},
                                      {"isBillable", true},
                                      {"createdAt", "2026-12-16T09:45:00Z"},
                                      {"timer_started_at", "2026-12-16T09:45:00Z"}};
        // The answer lists the stopped entry a first and the new entry n second. The new entry is
        // appended after the existing rows.
        call->answer(QList<TimerRow>{timerRow("a", 1.75), created});
        QVERIFY(outcome->finished && !outcome->failure);

        QCOMPARE(ids(f.store.state().entries), (QStringList{"a", "b", "n"}));
        QCOMPARE(f.find("a")->hours, 1.75);
        QVERIFY(!f.find("a")->timerStartedAt);
        const TimeEntry* started = f.find("n");
        QCOMPARE(started->project, picked);
        QCOMPARE(started->task, pickedTask);
        QCOMPARE(started->description, std::optional<QString>("note"));
        QCOMPARE(started->date, QStringLiteral("2026-12-16"));
        QVERIFY(started->isBillable);
        QCOMPARE(f.store.getRunningEntry()->id, QStringLiteral("n"));
        QCOMPARE(f.clock.activeTimerCount(), 1);
        QCOMPARE(f.queries.callsOf("timeEntries").size(), 1); // the backend named the stopped timer
    }

    // The answer names only the new entry, so the store clears a locally and sends one extra fetch
    // to check.
    void aNewTimerClearsARunningTimerTheBackendDidNotName()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        const auto outcome =
            run(f.store.startNewTimer(project("p1"), task("t1"), "2026-12-16", std::nullopt));
        f.queries.last()->answer(QList<TimerRow>{timerRow("n", 0, QStringLiteral("2026-12-16T09:45:00Z"))});
        QVERIFY(!f.find("a")->timerStartedAt);
        QCOMPARE(f.store.getRunningEntry()->id, QStringLiteral("n"));
        QCOMPARE(f.queries.callsOf("timeEntries").size(), 2);
    }

    // An idle entry's hours change locally at once and go out as an update patch for that entry's
    // id.
    void settingHoursOfAnIdleEntryUpdatesItAtOnce()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        const auto outcome = run(f.store.setHours("a", 2.5));
        QCOMPARE(f.find("a")->hours, 2.5);
        const auto call = f.queries.last();
        QCOMPARE(call->operation, QStringLiteral("updateTimeEntry"));
        QCOMPARE(call->args, QStringList{"a"});
        QCOMPARE(call->patch->hours, std::optional(2.5));
        call->answer(entry("a", "2026-12-16", 2.5));
        QVERIFY(outcome->finished);
    }

    // A running entry's hours are not changed locally. They are sent through setRunningHours, and
    // both the hours and the restarted start time come from the answer, while the clock keeps
    // running.
    void settingHoursOfARunningEntryWaitsForTheBackend()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        const auto outcome = run(f.store.setHours("a", 3));
        QCOMPARE(f.find("a")->hours, 1.0);
        const auto call = f.queries.last();
        QCOMPARE(call->operation, QStringLiteral("setRunningHours"));
        QCOMPARE(call->hours, std::optional(3.0));
        const QString restarted = QStringLiteral("2026-12-16T09:10:00Z");
        call->answer(QList<TimerRow>{timerRow("a", 3, restarted)});
        QVERIFY(outcome->finished && !outcome->failure);
        QCOMPARE(f.find("a")->hours, 3.0);
        QCOMPARE(f.find("a")->timerStartedAt, std::optional(restarted));
        QCOMPARE(f.clock.activeTimerCount(), 1);
    }

    // The running entry disappears from the list at once, but the clock timer keeps going until
    // the delete is confirmed, so a failure can restore a still-ticking entry.
    void deletingTheRunningEntryStopsTheClockOnceConfirmed()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        QCOMPARE(f.clock.activeTimerCount(), 1);
        const auto outcome = run(f.store.deleteEntry("a"));
        QVERIFY(f.store.state().entries.isEmpty());
        QCOMPARE(f.clock.activeTimerCount(), 1);
        f.queries.last()->answer();
        QVERIFY(outcome->finished && !outcome->failure);
        QCOMPARE(f.clock.activeTimerCount(), 0);
    }

    // now advances only while some loaded entry runs. Ticks fall every 1000 ms from the moment the
    // timer starts: started at +5000, an advance of 2500 yields +6000 and +7000.
    void theClockTicksOnlyWhileAnEntryRuns()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        QCOMPARE(f.clock.activeTimerCount(), 0);
        // With no running entry, advancing the clock leaves now frozen at its last value.
        f.clock.advance(5000);
        QCOMPARE(f.store.state().now, kWednesday);

        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        QCOMPARE(f.clock.activeTimerCount(), 1);
        QCOMPARE(f.store.state().now, kWednesday + 5000);
        QList<qint64> ticks;
        const auto sub = f.store.subscribe([&](const TimeEntriesState& s, const auto&) { ticks << s.now; });
        f.clock.advance(2500);
        QCOMPARE(ticks, (QList<qint64>{kWednesday + 6000, kWednesday + 7000}));

        f.load({entry("a", "2026-12-16", 1)});
        QCOMPARE(f.clock.activeTimerCount(), 0);
        // Once a load shows no running entry, the timer stops and now stays where it was.
        const qint64 stoppedAt = f.store.state().now;
        f.clock.advance(3000);
        QCOMPARE(f.store.state().now, stoppedAt);
    }

    // With seconds unseen, now ticks only when the running total's minute turns, measured from the
    // entry's start time and not from the load time.
    void unseenSecondsTickOnlyWhenTheRunningMinuteTurns()
    {
        Fixture f;
        f.store.setSecondsSeen(false);
        // Started 10:00:00 and loaded at 10:00:20: the total's minute turns at 10:01:00, 10:02:00, …
        f.clock.advance(20'000);
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        // Loading a running entry brings now up to the clock at once.
        QCOMPARE(f.store.state().now, kWednesday + 20'000);
        QList<qint64> ticks;
        const auto sub = f.store.subscribe([&](const TimeEntriesState& s, const auto&) { ticks << s.now; });
        f.clock.advance(40'000);
        QVERIFY(ticks.isEmpty());
        f.clock.advance(1'000 + 120'000);
        // The advance passes +60'000 with no tick. The three ticks then land at +61'000, +121'000
        // and +181'000.
        QCOMPARE(ticks, (QList<qint64>{kWednesday + 61'000, kWednesday + 121'000, kWednesday + 181'000}));
        QCOMPARE(f.clock.activeTimerCount(), 1);

        // Seen again: caught up at once, then every second.
        ticks.clear();
        f.clock.advance(500);
        // Turning seconds back on brings now to the clock at +181'500 at once, and then ticks
        // every 1000 ms from there.
        f.store.setSecondsSeen(true);
        f.clock.advance(2'000);
        QCOMPARE(ticks, (QList<qint64>{kWednesday + 181'500, kWednesday + 182'500, kWednesday + 183'500}));
        QCOMPARE(f.clock.activeTimerCount(), 1);

        // Unseen with the timer stopped: nothing ticks, and nothing starts ticking.
        f.load({entry("a", "2026-12-16", 1)});
        // Hiding seconds while nothing runs must not start a timer.
        f.store.setSecondsSeen(false);
        ticks.clear();
        f.clock.advance(120'000);
        QVERIFY(ticks.isEmpty());
        QCOMPARE(f.clock.activeTimerCount(), 0);
    }

    // Pending ids come from a counter that only grows. After pending-1 and pending-2 are removed,
    // the next row is pending-3.
    void pendingIdsAreNeverReused()
    {
        Fixture f;
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        f.store.removePendingRow("pending-1");
        f.store.removePendingRow("pending-2");
        f.store.addPendingRow(project("p2"), task("t2"), "2026-12-17");
        const auto& rows = f.store.state().pendingRows;
        QCOMPARE(rows.size(), 1);
        // A new pending row has zero hours, two empty optional fields, and the given project and
        // task copied in along with their ids.
        const DayRow expected{"pending-3",  "p2",         "t2",          "2026-12-17", 0,
                              std::nullopt, std::nullopt, project("p2"), task("t2")};
        QCOMPARE(rows[0], expected);
        QVERIFY(isPendingRow(rows[0].id));
    }

    // Only fields set in the patch are applied: hours and description change on pending-2, while
    // its project and the other row stay as they were.
    void updatingAPendingRowMergesOnlyTheGivenFields()
    {
        Fixture f;
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        DayRowPatch patch;
        patch.hours = 1.5;
        // The description field is doubly optional, so an outer value must be set for the patch to
        // touch the note at all.
        patch.description = std::optional<QString>("note");
        f.store.updatePendingRow("pending-2", patch);
        const auto& rows = f.store.state().pendingRows;
        QCOMPARE(rows[0].hours, 0.0);
        QCOMPARE(rows[1].hours, 1.5);
        QCOMPARE(rows[1].description, std::optional<QString>("note"));
        QCOMPARE(rows[1].project, project("p1"));
    }

    // An entry dated with a time part still lands on its calendar day. Day 1 lists entries in load
    // order, then pending rows.
    void daysShowTheirEntriesThenTheirPendingRowsAcrossNavigation()
    {
        Fixture f;
        f.load({entry("mon", "2026-12-14", 1), entry("tue", "2026-12-15T00:00:00", 1.5),
                entry("tue2", "2026-12-15", 0.25)});
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-15");
        DayRowPatch hours;
        hours.hours = 5;
        f.store.updatePendingRow("pending-1", hours);
        QCOMPARE(ids(getRowsForDay(f.store.state(), 1)), (QStringList{"tue", "tue2", "pending-1"}));
        QCOMPARE(ids(getEntriesForDay(f.store.state(), 1)), (QStringList{"tue", "tue2"}));
        // The day total counts loaded entries only, 1.5 + 0.25 = 1.75. The pending row's 5 hours
        // are left out.
        QCOMPARE(getHoursForDay(f.store.state(), 1), 1.75);
        QCOMPARE(ids(getRowsForDay(f.store.state(), 0)), QStringList{"mon"});

        // The old entries stay in state while the next week's fetch is unanswered, but the per-day
        // views filter by the selected week's dates and show nothing.
        f.store.nextWeek();
        for (int d = 0; d < 7; ++d)
            QVERIFY(getRowsForDay(f.store.state(), d).isEmpty());
        f.store.prevWeek();
        QCOMPARE(ids(getRowsForDay(f.store.state(), 1)), (QStringList{"tue", "tue2", "pending-1"}));
    }

    // A running entry adds only whole elapsed minutes: 30 minutes 59 seconds adds 30 minutes, so
    // 1.5 hours becomes 2.0.
    void aDayTotalAddsWholeMinutesOfEachEntry()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1.5, kStartedAtTen)});
        QCOMPARE(getHoursForDay(f.store.state(), 2), 1.5);
        f.clock.advance((30 * 60 + 59) * 1000);
        QCOMPARE(getHoursForDay(f.store.state(), 2), 2.0);
        // 0.004 hours is 0.24 minutes: counted as 0, so the day stays a whole number of minutes.
        f.load({entry("a", "2026-12-16", 1.5, kStartedAtTen), entry("b", "2026-12-16", 0.004),
                entry("c", "2026-12-16", 0.004)});
        QCOMPARE(getHoursForDay(f.store.state(), 2), 2.0);
    }

    // Moving a week keeps the selected weekday (index 2) and fetches the new week. Selecting a day
    // fetches nothing, and an index past 6 is ignored.
    void navigationKeepsTheDayAndLoadsTheNewWeek()
    {
        Fixture f;
        f.store.nextWeek();
        QCOMPARE(f.store.state().selectedWeekStart, QDateTime(QDate(2026, 12, 21), QTime(0, 0)));
        QCOMPARE(getSelectedDate(f.store.state()), QDateTime(QDate(2026, 12, 23), QTime(0, 0)));
        QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-12-21", "2026-12-27"}));
        f.store.prevWeek();
        f.store.prevWeek();
        QCOMPARE(getSelectedDate(f.store.state()), QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
        f.store.selectDay(6);
        // Three fetches so far: one for next week and one for each of the two moves back.
        QCOMPARE(f.queries.calls.size(), 3); // choosing a day loads nothing
        f.store.selectDay(7);
        QCOMPARE(f.store.state().selectedDayIndex, 6);
        // The clock jumps seven days, so goToToday lands on the following week's Wednesday and
        // sends the fourth fetch.
        f.clock.advance(7LL * 24 * 3600 * 1000);
        f.store.goToToday();
        QCOMPARE(f.store.state().selectedWeekStart, QDateTime(QDate(2026, 12, 21), QTime(0, 0)));
        QCOMPARE(f.store.state().selectedDayIndex, 2);
        QCOMPARE(f.queries.calls.size(), 4);
    }

    // Starting in the week before the spring clock change, the next week still starts at local
    // midnight on Monday, and both directions fetch full Monday-to-Sunday ranges.
    void navigationAcrossDaylightSavingKeepsMidnight()
    {
        Fixture f(localMs(2026, 3, 25, 12, 0));
        f.store.nextWeek();
        QCOMPARE(f.store.state().selectedWeekStart, QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
        QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-03-30", "2026-04-05"}));
        f.store.prevWeek();
        QCOMPARE(f.store.state().selectedWeekStart, QDateTime(QDate(2026, 3, 23), QTime(0, 0)));
        QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-03-23", "2026-03-29"}));
    }

    // The test starts a minute before midnight and then crosses it. A selection that was on today
    // follows the new date and fetches when that date is in the next week; a selection moved
    // elsewhere stays put.
    void theSelectionOnTodayFollowsTheDate_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("move"); // what the user did before midnight
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<bool>("loads");
        const qint64 wednesdayNight = localMs(2026, 12, 16, 23, 59);
        const qint64 sundayNight = localMs(2026, 12, 20, 23, 59);
        QTest::newRow("today, within the week") << wednesdayNight << "" << QDate(2026, 12, 17) << false;
        QTest::newRow("today, into the next week") << sundayNight << "" << QDate(2026, 12, 21) << true;
        QTest::newRow("another day stays") << wednesdayNight << "monday" << QDate(2026, 12, 14) << false;
        QTest::newRow("another week stays") << wednesdayNight << "next week" << QDate(2026, 12, 23) << false;
    }
    void theSelectionOnTodayFollowsTheDate()
    {
        QFETCH(qint64, start);
        QFETCH(QString, move);
        QFETCH(QDate, selected);
        QFETCH(bool, loads);
        Fixture f(start);
        if (move == u"monday")
            f.store.selectDay(0);
        else if (move == u"next week")
            f.store.nextWeek();
        const auto loadsBefore = f.queries.calls.size();
        int changes = 0;
        const Subscription subscription =
            f.store.subscribe([&](const TimeEntriesState&, const TimeEntriesState&) { ++changes; });
        // followToday compares dates, so calling it before midnight changes nothing and notifies
        // no one.
        f.store.followToday(); // the same date: nothing happens
        QCOMPARE(changes, 0);

        f.clock.advance(60'000);
        f.store.followToday();
        QCOMPARE(getSelectedDate(f.store.state()).date(), selected);
        // A fetch happens only when following today moves the selection into a different week.
        QCOMPARE(f.queries.calls.size() - loadsBefore, loads ? 1 : 0);
        QVERIFY(changes > 0); // the views redraw their marks of today either way
        if (loads)
            QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-12-21", "2026-12-27"}));
    }

    // A fetch started after midnight on Sunday night first moves to the new today, so it requests
    // the following week and selects index 0.
    void aLoadAfterMidnightLoadsTheNewToday()
    {
        Fixture f(localMs(2026, 12, 20, 23, 59)); // Sunday
        f.clock.advance(60'000);
        f.load({});
        QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-12-21", "2026-12-27"}));
        QCOMPARE(f.store.state().selectedDayIndex, 0);
    }

    // A week counts as answered once its own fetch has answered or failed. Moving to another week
    // resets that until that week's fetch settles.
    void theWeekIsAnsweredOnceItsLoadAnswersOrFails()
    {
        Fixture f;
        QVERIFY(!isWeekAnswered(f.store.state()));
        f.load({entry("this", "2026-12-16", 1)});
        QVERIFY(isWeekAnswered(f.store.state()));
        f.store.nextWeek();
        QVERIFY(!isWeekAnswered(f.store.state()));
        f.queries.last()->fail("Could not load your time");
        QVERIFY(isWeekAnswered(f.store.state()));
        f.store.prevWeek();
        const auto thisWeek = f.queries.last();
        f.store.nextWeek();
        // This answer belongs to the fetch sent for the previous week. It arrives while the next
        // week is shown, so it must not mark that week answered.
        thisWeek->answer(QList<TimeEntry>{entry("this", "2026-12-16", 1)}); // another week's answer
        QVERIFY(!isWeekAnswered(f.store.state()));
        f.queries.last()->answer(QList<TimeEntry>{});
        QVERIFY(isWeekAnswered(f.store.state()));
    }

    // refresh and the next-week fetch overlap. The next week's answer is applied, and the older
    // one arrives after it and is ignored.
    void aLateAnswerForAnotherWeekIsDropped()
    {
        Fixture f;
        f.load({entry("this", "2026-12-16", 1)});
        const auto refresh = run(f.store.refresh());
        const auto thisWeek = f.queries.last();
        f.store.nextWeek();
        const auto nextWeek = f.queries.last();
        nextWeek->answer(QList<TimeEntry>{entry("next", "2026-12-23", 2, kStartedAtTen)});
        QCOMPARE(ids(f.store.state().entries), QStringList{"next"});
        thisWeek->answer(QList<TimeEntry>{entry("this", "2026-12-16", 1)});
        QVERIFY(refresh->finished);
        QCOMPARE(ids(f.store.state().entries), QStringList{"next"});
        // The stale answer neither replaces the entries nor leaves isLoading set, and the running
        // entry from the next week keeps the clock going.
        QVERIFY(!f.store.state().isLoading);
        QCOMPARE(f.clock.activeTimerCount(), 1);

        // A late failure for another week says nothing about the week shown.
        const auto again = run(f.store.refresh());
        // This refresh is for the next week. prevWeek then makes it stale before it fails, so its
        // failure must not show an error.
        const auto stale = f.queries.last();
        f.store.prevWeek();
        stale->fail("Could not load your time");
        QVERIFY(again->finished && !again->failure);
        QVERIFY(!f.store.state().error);
        QCOMPARE(ids(f.store.state().entries), QStringList{"next"});
        f.queries.last()->answer(QList<TimeEntry>{entry("this", "2026-12-16", 1)});
        QCOMPARE(ids(f.store.state().entries), QStringList{"this"});
        // The current week's entries have no running entry, so the clock timer stops.
        QCOMPARE(f.clock.activeTimerCount(), 0);
    }

    void signingOutForgetsTheUsersTime()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1, kStartedAtTen)});
        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        const auto lateLoad = run(f.store.fetchEntries());
        const auto lateStart = run(f.store.startTimer("a"));
        const auto lateCreate = run(f.store.createEntry("p1", "t1", "2026-12-16", 1, std::nullopt));
        // Copies the three calls still waiting for answers, so they can be settled after sign-out.
        const auto calls = f.queries.calls;

        // Sign-out clears entries, pending rows and loading, and stops the clock timer. Setting
        // the new user afterwards affects only later calls.
        f.store.clearForSignOut();
        f.userId = QStringLiteral("u2");
        QVERIFY(f.store.state().entries.isEmpty());
        QVERIFY(f.store.state().pendingRows.isEmpty());
        QVERIFY(!f.store.state().isLoading);
        QCOMPARE(f.clock.activeTimerCount(), 0);

        // Answers meant for the previous user do not reach the next one.
        calls[calls.size() - 3]->answer(QList<TimeEntry>{entry("a", "2026-12-16", 1, kStartedAtTen)});
        calls[calls.size() - 2]->answer(QList<TimerRow>{timerRow("a", 1, kStartedAtTen)});
        // Each late answer, the failure included, must reach neither the entries, the error nor
        // the clock.
        calls[calls.size() - 1]->fail("You can only log your own time.");
        QVERIFY(lateLoad->finished && lateStart->finished && lateCreate->finished);
        QVERIFY(f.store.state().entries.isEmpty());
        QVERIFY(!f.store.state().error);
        QCOMPARE(f.clock.activeTimerCount(), 0);

        f.store.addPendingRow(project("p1"), task("t1"), "2026-12-16");
        // The pending id counter survives sign-out. The next row is pending-2, not pending-1.
        QCOMPARE(f.store.state().pendingRows[0].id, QStringLiteral("pending-2"));
        f.load({entry("z", "2026-12-16", 1)});
        // The first argument of the fetch is the new user's id, read through the fixture's lambda.
        QCOMPARE(f.queries.last()->args[0], QStringLiteral("u2"));
        QCOMPARE(ids(f.store.state().entries), QStringList{"z"});
    }

    // Create is not optimistic. The request carries the current user, hours and note, and the
    // answered entry is appended at the end.
    void aCreatedEntryIsAppendedWhenTheBackendAnswers()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        const auto outcome = run(f.store.createEntry("p1", "t1", "2026-12-16", 0.5, QStringLiteral("note")));
        QCOMPARE(f.store.state().entries.size(), 1);
        const auto call = f.queries.last();
        QCOMPARE(call->newEntry->userId, QStringLiteral("u1"));
        QCOMPARE(call->newEntry->hours, 0.5);
        QCOMPARE(call->newEntry->description, std::optional<QString>("note"));
        call->answer(entry("new", "2026-12-16", 0.5));
        QVERIFY(outcome->finished && !outcome->failure);
        QCOMPARE(ids(f.store.state().entries), (QStringList{"a", "new"}));
    }

    void aNoteShowsAtOnceAndIsNotReplacedByTheAnswer()
    {
        Fixture f;
        f.load({entry("a", "2026-12-16", 1)});
        // Clearing a note shows at once. The patch holds an outer value set around an empty inner
        // value, which means clear, and hours are left out.
        const auto outcome = run(f.store.updateEntryDescription("a", std::nullopt));
        auto withNote = entry("a", "2026-12-16", 1);
        withNote.description = "still here";
        QVERIFY(!f.find("a")->description);
        const auto call = f.queries.last();
        QCOMPARE(call->patch->description, std::optional<std::optional<QString>>(std::optional<QString>()));
        QVERIFY(!call->patch->hours);
        call->answer(withNote);
        QVERIFY(outcome->finished && !outcome->failure);
        // The answer still carries a description, but the note set locally is kept.
        QVERIFY(!f.find("a")->description);
    }

    // The store is destroyed before its update is answered. Failing the call afterwards must still
    // finish the outcome held outside the store.
    void pendingActionsOutliveADestroyedStore()
    {
        ManualClock clock(kWednesday);
        MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
        std::shared_ptr<velmora::testing::Outcome> outcome;
        {
            TimeEntriesStore store(
                queries, [] { return std::optional<QString>("u1"); }, clock);
            outcome = run(store.updateEntry("a", 2));
        }
        queries.last()->fail("Could not update that entry");
        QVERIFY(outcome->finished);
    }
};

// Runs the test class with a QCoreApplication and no GUI. The moc include below is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTimeEntriesStore)
#include "test_time_entries_store.moc"
