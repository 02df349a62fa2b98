/*
 * Checks the facades that QML reads, against stores fed by an in-memory backend and a hand-driven
 * clock. Each test builds a Fixture that wires clock, backend, stores and facades, publishes the
 * facades as QML context properties and evaluates QML or JavaScript against them as a view would.
 * Backend replies come only when a test calls answer or fail on a recorded query, usually the
 * latest, so the order of replies and the state seen between a request and its reply are under the
 * test's control. Signal spies count which change notifications each step raises.
 */
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/core/DayRowGadget.h"
#include "ui/core/DropFailure.h"
#include "ui/core/ProjectsFacade.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/SettingsFacade.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesFacade.h"
#include "ui/core/TimeEntriesStore.h"

#include <QColor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;
using velmora::testing::MemoryDataAccess;

namespace {

// 10:00 local on a Wednesday, so the store opens on day index 2 of a week starting on Monday; the
// totals checks below expect a timer started at kStarted to have run under a minute at this
// moment, which holds where local time runs one hour ahead of UTC.
const qint64 kWednesday = QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toMSecsSinceEpoch();
const QString kStarted = QStringLiteral("2026-12-16T09:00:00Z");

// Website has no colour of its own, so its client's red is shown; its true flag is what its rows
// read as requireNote.
Project website()
{
    return Project{"p1",
                   "Website",
                   QString(),
                   "active",
                   true,
                   Client{"c1", "Acme", "#ff0000"},
                   {Task{"t1", "Design"}, Task{"t2", "Build"}}};
}

// Internal carries its own green and does not require a note.
Project internal()
{
    return Project{
        "p2", "Internal", "#00ff00", "active", false, Client{"c2", "Us", "#0000ff"}, {Task{"t9", "Admin"}}};
}

// Every entry belongs to user u1 on the Wednesday with 1.5 billable hours; passing startedAt makes
// it a running entry.
TimeEntry entry(const QString& id, const Project& project, const Task& task,
                std::optional<QString> description, std::optional<QString> startedAt = {})
{
    TimeEntry e;
    e.id = id;
    e.userId = "u1";
    e.projectId = project.id;
    e.taskId = task.id;
    e.date = "2026-12-16";
    e.hours = 1.5;
    e.description = std::move(description);
    e.isBillable = true;
    e.timerStartedAt = std::move(startedAt);
    e.project = project;
    e.task = task;
    return e;
}

// The stores and facades as the composition root wires them, read through a QML engine as the views do.
struct Fixture {
    // Facades are published under the names the expressions use, and the projects fetch is
    // answered at once, so each test starts with both projects loaded and one backend call
    // recorded.
    Fixture()
    {
        engine.rootContext()->setContextProperty("timeEntries", &timeEntriesFacade);
        engine.rootContext()->setContextProperty("projects", &projectsFacade);
        engine.rootContext()->setContextProperty("settings", &settingsFacade);
        projectsStore.fetchProjects();
        queries.last()->answer(QList<Project>{website(), internal()});
    }
    // Errors are only logged, so a broken expression yields an invalid QVariant and fails at the
    // comparison that reads it.
    QVariant eval(const QString& expression)
    {
        QQmlExpression e(engine.rootContext(), nullptr, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    // Starts the fetch through the facade as QML would and answers it with the given entries.
    void load(const QList<TimeEntry>& entries)
    {
        timeEntriesFacade.fetchEntries();
        queries.last()->answer(entries);
    }

    // Members are built in declaration order, so the clock and backend exist before the stores
    // that take them and the stores before their facades; the engine, declared last, is destroyed
    // first, while the facades it refers to still exist.
    ManualClock clock{kWednesday};
    MemoryDataAccess queries{clock, MemoryDataAccess::everyOperation()};
    TimeEntriesStore timeEntriesStore{queries, [] { return std::optional<QString>("u1"); }, clock};
    ProjectsStore projectsStore{queries};
    SettingsStore settingsStore{queries};
    TimeEntriesFacade timeEntriesFacade{timeEntriesStore};
    ProjectsFacade projectsFacade{projectsStore};
    SettingsFacade settingsFacade{settingsStore};
    QQmlEngine engine;
};

} // namespace

class TestFacades : public QObject {
    Q_OBJECT
private slots:
    void propertiesFollowTheStore()
    {
        Fixture f;
        // Each property notifies its own changes only.
        QSignalSpy loading(&f.timeEntriesFacade, &TimeEntriesFacade::isLoadingChanged);
        QSignalSpy week(&f.timeEntriesFacade, &TimeEntriesFacade::selectedWeekStartChanged);
        QSignalSpy day(&f.timeEntriesFacade, &TimeEntriesFacade::selectedDayIndexChanged);
        QSignalSpy answered(&f.timeEntriesFacade, &TimeEntriesFacade::weekAnsweredChanged);
        QSignalSpy hasEntries(&f.timeEntriesFacade, &TimeEntriesFacade::hasEntriesChanged);
        QCOMPARE(f.eval("timeEntries.selectedWeekStart").toDate(), QDate(2026, 12, 14));
        QCOMPARE(f.eval("timeEntries.selectedDayIndex").toInt(), 2);
        QCOMPARE(f.eval("timeEntries.hasEntries").toBool(), false);

        // A failed fetch raises isLoadingChanged twice, on and off, and weekAnsweredChanged once,
        // and puts the failure message into the store's error; week, day and hasEntries stay
        // silent.
        f.eval("timeEntries.fetchEntries()");
        QCOMPARE(f.eval("timeEntries.isLoading").toBool(), true);
        f.queries.last()->fail("Could not load your time");
        QCOMPARE(f.timeEntriesStore.state().error, std::optional<QString>("Could not load your time"));
        QCOMPARE(loading.count(), 2);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(week.count() + day.count() + hasEntries.count(), 0);

        // Loading the running entry changes hasEntries but not weekAnswered, which the failed
        // fetch already raised.
        f.load({entry("a", website(), Task{"t1", "Design"}, std::nullopt, kStarted)});
        QCOMPARE(hasEntries.count(), 1);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(f.eval("timeEntries.hasEntries").toBool(), true);
        // A tick of the clock notifies what reads the time, and the day totals only when a minute turns.
        const auto changesBefore =
            loading.count() + answered.count() + hasEntries.count() + week.count() + day.count();
        QSignalSpy ticks(&f.timeEntriesFacade, &TimeEntriesFacade::nowChanged);
        QSignalSpy totals(&f.timeEntriesFacade, &TimeEntriesFacade::dayTotalsChanged);
        // Each 1000 ms advance is one tick; one second in, the running entry still counts 1.5
        // hours.
        f.clock.advance(1000);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(loading.count() + answered.count() + hasEntries.count() + week.count() + day.count(),
                 changesBefore);
        QCOMPARE(totals.count(), 0);
        QCOMPARE(f.eval("timeEntries.now").toLongLong(), kWednesday + 1000);
        QCOMPARE(getHoursForDay(f.timeEntriesStore.state(), 2), 1.5);
        QCOMPARE(f.eval("timeEntries.dayTotals[2]").toDouble(), 1.5);
        // 59 further ticks make 60 in all; at 60 seconds the entry counts 1.5 + 1/60 hours and the
        // totals notify once.
        f.clock.advance(59'000);
        QCOMPARE(ticks.count(), 60);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(f.eval("timeEntries.dayTotals[2]").toDouble(), 1.5 + 1.0 / 60);
        QCOMPARE(f.eval("timeEntries.dayTotals[3]").toDouble(), 0.0);
        QCOMPARE(dateKeyOfDay(f.timeEntriesStore.state(), 2), QStringLiteral("2026-12-16"));
        QCOMPARE(getSelectedDate(f.timeEntriesStore.state()).date(), QDate(2026, 12, 16));

        f.eval("timeEntries.selectDay(4)");
        QCOMPARE(f.eval("timeEntries.selectedDayIndex").toInt(), 4);
        QCOMPARE(day.count(), 1);
        QCOMPARE(week.count(), 0);
        // Moving to the next week changes only the week and fetches it with the user id and that
        // week's Monday and Sunday keys.
        f.eval("timeEntries.nextWeek()");
        QCOMPARE(f.eval("timeEntries.selectedWeekStart").toDate(), QDate(2026, 12, 21));
        QCOMPARE(week.count(), 1);
        QCOMPARE(f.queries.last()->args, (QStringList{"u1", "2026-12-21", "2026-12-27"}));
    }

    // Each expression reads r, the day's row list: r[0] is the running entry with a blank note,
    // r[1] the Internal one, r[2] the one with a note and r[3] the pending row added after
    // loading.
    void rowsCarryWhatTheDayListShows_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("label parts") << "r[0].projectName + ' / ' + r[0].taskName + ' · ' + r[0].clientName"
                                     << QVariant("Website / Design · Acme");
        QTest::newRow("client colour when the project has none")
            << "r[0].color" << QVariant(QColor(0xff, 0, 0));
        QTest::newRow("own colour") << "r[1].color" << QVariant(QColor(0, 0xff, 0));
        // A description of only spaces counts as none, so a project that requires notes still
        // needs one.
        QTest::newRow("blank note is no note") << "r[0].needsNote && !r[0].hasDescription" << QVariant(true);
        QTest::newRow("note given") << "r[2].needsNote" << QVariant(false);
        QTest::newRow("project without the rule") << "r[1].needsNote" << QVariant(false);
        QTest::newRow("running") << "r[0].running && r[0].timerStartedAt === '" + kStarted + "'"
                                 << QVariant(true);
        QTest::newRow("idle has no start") << "r[1].running || r[1].timerStartedAt !== ''" << QVariant(false);
        QTest::newRow("saved rows are not pending") << "r[1].pending" << QVariant(false);
        QTest::newRow("pending row last")
            << "r[3].pending && r[3].id === 'pending-1' && r[3].hours === 0" << QVariant(true);
        QTest::newRow("pending row without note")
            << "r[3].hasDescription || r[3].description !== ''" << QVariant(false);
        QTest::newRow("pending row needs a note") << "r[3].needsNote && r[3].requireNote" << QVariant(true);
        QTest::newRow("ids") << "r[1].projectId + r[1].taskId + r[1].date" << QVariant("p2t92026-12-16");
    }
    // The expression is wrapped in a function taking r, so each row reads the converted list
    // without a global name.
    void rowsCarryWhatTheDayListShows()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        Fixture f;
        f.load({entry("a", website(), Task{"t1", "Design"}, QStringLiteral("  "), kStarted),
                entry("b", internal(), Task{"t9", "Admin"}, std::nullopt),
                entry("c", website(), Task{"t2", "Build"}, QStringLiteral("Wireframes"))});
        // The pending row gets the id pending-1 and zero hours and is listed after the saved
        // entries of its day.
        f.timeEntriesStore.addPendingRow(website(), Task{"t2", "Build"}, "2026-12-16");
        // The day's rows as the day view's model hands them to QML.
        const QJSValue rows =
            f.engine.toScriptValue(toVariantList(getRowsForDay(f.timeEntriesStore.state(), 2)));
        QCOMPARE(f.engine.evaluate("(function(r) { return " + expression + "; })").call({rows}).toVariant(),
                 value);
    }

    void actionsReachTheBackendAndTheirFailuresReadAsTheError()
    {
        Fixture f;
        f.load({entry("a", website(), Task{"t1", "Design"}, QStringLiteral("x"))});
        // fireAndForget starts each action without waiting; the test then answers or fails the
        // query it recorded.
        fireAndForget(f.timeEntriesStore.startTimer("a"));
        QCOMPARE(f.queries.last()->operation, QStringLiteral("startTimer"));
        // A failure with an empty message is shown as the action's own default text.
        f.queries.last()->fail(QString());
        QCOMPARE(f.timeEntriesStore.state().error, std::optional<QString>("Failed to start the timer"));

        fireAndForget(f.timeEntriesStore.updateEntryDescription("a", std::nullopt));
        // Clearing the description sends a patch whose description is present but empty, so the
        // backend is told to clear it rather than leave it.
        QCOMPARE(f.queries.last()->patch->description, std::optional<std::optional<QString>>(std::in_place));
        f.queries.last()->fail("You can only log your own time.");
        // The rejected change leaves the entry's old note in place.
        QCOMPARE(f.timeEntriesStore.state().entries.at(0).description, std::optional<QString>("x"));

        fireAndForget(f.timeEntriesStore.deleteEntry("a"));
        fireAndForget(f.timeEntriesStore.setHours("a", 2));
        fireAndForget(f.timeEntriesStore.stopTimer());
        QStringList operations;
        // Calls 0 to 3 are the projects fetch, the entries fetch, startTimer and the description
        // update, so the actions below start at index 4.
        for (const auto& call : f.queries.calls.mid(4))
            operations << call->operation;
        // The entry is already gone from the list, so its hours go the idle way.
        QCOMPARE(operations, (QStringList{"deleteTimeEntry", "updateTimeEntry", "stopTimer"}));
    }

    void aSavedPendingRowLeavesOnlyOnceTheBackendHasIt()
    {
        Fixture f;
        f.load({});
        f.timeEntriesStore.addPendingRow(website(), Task{"t2", "Build"}, "2026-12-17");
        // Saving sends a new entry built from the pending row's project and date plus the given
        // hours and note.
        fireAndForget(f.timeEntriesStore.savePendingRow("pending-1", 2, QStringLiteral("note")));
        const auto failing = f.queries.last();
        QCOMPARE(failing->newEntry->projectId, QStringLiteral("p1"));
        QCOMPARE(failing->newEntry->date, QStringLiteral("2026-12-17"));
        QCOMPARE(failing->newEntry->hours, 2.0);
        QCOMPARE(failing->newEntry->description, std::optional<QString>("note"));
        failing->fail("This project needs a note on every time entry.");
        // A rejected save keeps the pending row and shows the backend's message as the error.
        QCOMPARE(f.timeEntriesStore.state().pendingRows.size(), 1);
        QCOMPARE(f.timeEntriesStore.state().error,
                 std::optional<QString>("This project needs a note on every time entry."));

        fireAndForget(f.timeEntriesStore.savePendingRow("pending-1", 2, QStringLiteral("note")));
        // While the retried save waits, the pending row is still listed; it goes only when the
        // answer arrives, and the saved entry takes its place.
        QCOMPARE(f.timeEntriesStore.state().pendingRows.size(), 1);
        f.queries.last()->answer(entry("saved", website(), Task{"t2", "Build"}, QStringLiteral("note")));
        QVERIFY(f.timeEntriesStore.state().pendingRows.isEmpty());
        QCOMPARE(f.timeEntriesStore.state().entries.at(0).id, QStringLiteral("saved"));
    }

    void projectsAndSettingsReadAsThePickerNeeds()
    {
        Fixture f;
        // The constructor's fetch already filled the list; the first project shows its client's
        // colour string since it has none of its own.
        QCOMPARE(f.eval("projects.projects.length").toInt(), 2);
        QCOMPARE(f.eval("projects.projects[0].color").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(f.eval("projects.projects[0].clientName").toString(), QStringLiteral("Acme"));
        QCOMPARE(f.eval("projects.projects[0].requireNote").toBool(), true);
        QCOMPARE(f.eval("projects.projects[0].tasks[1].name").toString(), QStringLiteral("Build"));
        QCOMPARE(f.eval("projects.projects[1].tasks[0].id").toString(), QStringLiteral("t9"));

        QSignalSpy projectsLoading(&f.projectsFacade, &ProjectsFacade::isLoadingChanged);
        QSignalSpy projectsError(&f.projectsFacade, &ProjectsFacade::errorChanged);
        QSignalSpy projectList(&f.projectsFacade, &ProjectsFacade::projectsChanged);
        f.eval("projects.fetchProjects()");
        QCOMPARE(f.eval("projects.isLoading").toBool(), true);
        // A failed refetch keeps the old list, raises no projectsChanged and shows a default
        // message for an empty failure.
        f.queries.last()->fail(QString());
        QCOMPARE(f.eval("projects.error").toString(), QStringLiteral("Failed to fetch projects"));
        QCOMPARE(f.eval("projects.projects.length").toInt(), 2);
        QCOMPARE(projectsLoading.count(), 2);
        QCOMPARE(projectsError.count(), 1);
        QCOMPARE(projectList.count(), 0);

        QSignalSpy settingsChanges(&f.settingsFacade, &SettingsFacade::timeFormatChanged);
        // Before any fetch the format reads as decimal; one answer with the hours:minutes format
        // changes it and notifies once.
        QCOMPARE(f.eval("settings.timeFormat").toString(), QStringLiteral("decimal"));
        f.eval("settings.fetchSettings()");
        f.queries.last()->answer(AppSettings{kHoursMinutesFormat});
        QCOMPARE(f.eval("settings.timeFormat").toString(), QStringLiteral("hours_minutes"));
        QCOMPARE(settingsChanges.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFacades)
#include "test_facades.moc"
