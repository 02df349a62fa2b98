/*
 * Tests the day view's routines, the DayViewModel and its text helpers, over the real entries,
 * projects and settings stores, without drawing anything. The Day fixture builds an in-memory data
 * access on a manual clock, and builds the stores and the view model on top of it. Each test seeds
 * entries in the data access, loads them, drives the view model, and then checks two things: the
 * stores' state, and the queries log of backend calls. Unsaved "pending" rows are kept apart from
 * saved entries, so several tests check that a step made no call at all.
 */
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryDataAccess.h"
#include "ui/core/DayRowGadget.h"
#include "ui/core/DropFailure.h"
#include "ui/core/ProjectsStore.h"
#include "ui/core/SettingsStore.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/views/DayRules.h"
#include "ui/views/DayViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The routines of the day view over the real stores, without drawing anything. Wednesday 7 January 2026.
struct Day {
    // The constructor fetches projects and entries at once, so a test that never calls load still
    // has the project and task records that choose looks up.
    Day()
    {
        const Client acme{QStringLiteral("c1"), QStringLiteral("Acme"), QStringLiteral("#3b82f6")};
        // Two projects under one client. Choosing Internal opens the note dialog with the note
        // required, as closingTheNoteDialogForgetsItsRow checks; Website asks for no note.
        queries.projectList = {
            Project{QStringLiteral("p-internal"),
                    QStringLiteral("Internal"),
                    std::nullopt,
                    QStringLiteral("active"),
                    true,
                    acme,
                    {Task{QStringLiteral("t-admin"), QStringLiteral("Admin")}}},
            Project{QStringLiteral("p-website"),
                    QStringLiteral("Website"),
                    std::nullopt,
                    QStringLiteral("active"),
                    false,
                    acme,
                    {Task{QStringLiteral("t-design"), QStringLiteral("Design")}}},
        };
        fireAndForget(projects.fetchProjects());
        fireAndForget(entries.fetchEntries());
    }
    // Refetches entries after a test has seeded them, and fetches settings, which deleteQuestion's
    // format depends on.
    void load()
    {
        fireAndForget(entries.fetchEntries());
        fireAndForget(settings.fetchSettings());
    }
    // Returns the id of the first unsaved row. With none, value(0) gives a default row and so an
    // empty id.
    QString pendingId() const { return entries.state().pendingRows.value(0).id; }

    // Today is 9:00 UTC on 2026-01-07, so selectDay(0) is that day and selectDay(1) is 2026-01-06,
    // as choosingTwiceOnAPastDayGivesTwoRows checks.
    ManualClock clock{QDateTime(QDate(2026, 1, 7), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
    // Members are built in declaration order and each takes the ones above it by reference, so
    // this order must stay.
    MemoryDataAccess queries{clock};
    TimeEntriesStore entries{queries, [] { return std::optional<QString>(QStringLiteral("user-1")); }, clock};
    ProjectsStore projects{queries};
    SettingsStore settings{queries};
    DayViewModel day{entries, projects, settings, clock};
    // Every change of the day's rows must keep the rules of item models; a break fails the running test.
    QAbstractItemModelTester rowsTester{day.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TestDayViewModel : public QObject {
    Q_OBJECT
private slots:
    void deleteQuestion_data();
    void deleteQuestion();
    void rowTexts();
    void pendingRowAtZeroIsNotSaved();
    void pendingRowIsRemovedWithoutAsking();
    void savedRowAsksBeforeDeleting();
    void choosingTwiceOnAPastDayGivesTwoRows();
    void newTimerStopsTheOtherOne();
    void failedNoteChangePutsTheOldNoteBack();
    void closingTheNoteDialogForgetsItsRow();
    void pendingRowWithItsNoteIsSavedByAStep();
    void choicesCarryThePickedProjectRecords();
    void eachPropertyNotifiesItsOwnChanges();
};

// Worked cases: 0.5 in decimal reads "0.50h"; 1.5 in hours_minutes reads "1:30"; a running timer
// adds one more sentence to the end.
void TestDayViewModel::deleteQuestion_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("idle, decimal") << 0.5 << false << "decimal"
                                   << "Remove this row and delete 0.50h of logged time?";
    QTest::newRow("running") << 1.5 << true << "decimal"
                             << "Remove this row and delete 1.50h of logged time? Its timer is running.";
    QTest::newRow("hours and minutes") << 1.5 << false << "hours_minutes"
                                       << "Remove this row and delete 1:30 of logged time?";
}

void TestDayViewModel::deleteQuestion()
{
    QFETCH(double, hours);
    QFETCH(bool, running);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(velmora::deleteQuestion(hours, running, format), expected);
}

void TestDayViewModel::rowTexts()
{
    QCOMPARE(rowLabel(QStringLiteral("Website"), QStringLiteral("Design")),
             QStringLiteral("Website / Design"));
    QCOMPARE(noteDialogTitle(QStringLiteral("Website / Design"), QDate(2026, 1, 5).startOfDay()),
             QStringLiteral("Website / Design \u00b7 Mon 5 Jan"));
    QCOMPARE(noteButtonName(QStringLiteral("Call")), QStringLiteral("Edit note: Call"));
    QCOMPARE(noteButtonName(std::nullopt), QStringLiteral("Add a note"));
    QCOMPARE(noteTooltip(std::nullopt), QStringLiteral("Add a note"));
    QCOMPARE(removeButtonName(QStringLiteral("Website / Design")), QStringLiteral("Remove Website / Design"));
}

// On a past-or-unsaved row, zero hours is not a value worth storing: the row stays pending and no
// create call is made.
void TestDayViewModel::pendingRowAtZeroIsNotSaved()
{
    Day d;
    d.entries.selectDay(0);
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    d.day.changeHours(d.pendingId(), 0);
    QVERIFY(!d.queries.log.contains(QStringLiteral("createTimeEntry")));
    QCOMPARE(d.entries.state().pendingRows.size(), 1);
}

// A pending row has nothing on the backend, so removing it skips the confirmation dialog.
void TestDayViewModel::pendingRowIsRemovedWithoutAsking()
{
    Day d;
    d.entries.selectDay(0);
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    d.day.requestDelete(d.pendingId());
    QVERIFY(!d.day.confirmOpen());
    QVERIFY(d.entries.state().pendingRows.isEmpty());
}

void TestDayViewModel::savedRowAsksBeforeDeleting()
{
    Day d;
    TimeEntry& entry = d.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                                          QStringLiteral("2026-01-07"), 1.5);
    // The timer started 30 minutes before now, so the running total would be 2.0h. The message
    // still quotes the stored 1.50h.
    entry.timerStartedAt = d.queries.timestamp(d.clock.nowMs() - 30 * 60'000);
    d.load();
    d.day.requestDelete(entry.id);
    QVERIFY(d.day.confirmOpen());
    QCOMPARE(d.day.confirmTitle(), QStringLiteral("Website / Design"));
    // The stored hours only, not the running half hour.
    QCOMPARE(d.day.confirmMessage(),
             QStringLiteral("Remove this row and delete 1.50h of logged time? Its timer is running."));
    // Closing without confirming must make no delete call.
    d.day.closeConfirm();
    QVERIFY(!d.queries.log.contains(QStringLiteral("deleteTimeEntry")));
}

// On a day other than today, a choice adds a pending row instead of starting a timer, and it also
// closes the picker.
void TestDayViewModel::choosingTwiceOnAPastDayGivesTwoRows()
{
    Day d;
    d.entries.selectDay(1);
    d.day.openPicker();
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    QVERIFY(!d.day.pickerOpen());
    // Choosing the same project and task again adds a second row rather than merging with the
    // first.
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    QCOMPARE(d.entries.state().pendingRows.size(), 2);
    QCOMPARE(d.entries.state().pendingRows[1].date, QStringLiteral("2026-01-06"));
    QVERIFY(!d.queries.log.contains(QStringLiteral("startNewTimer")));
}

// The running timer is on yesterday's entry, started an hour ago. A choice made today stops it,
// then starts a new entry with its own timer dated today, so the data ends with two entries.
void TestDayViewModel::newTimerStopsTheOtherOne()
{
    Day d;
    TimeEntry& other = d.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                                          QStringLiteral("2026-01-06"), 1.0);
    other.timerStartedAt = d.queries.timestamp(d.clock.nowMs() - 60 * 60'000);
    d.load();
    QVERIFY(d.day.selectedIsToday());
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    QCOMPARE(d.entries.state().entries.size(), 2);
    QVERIFY(!d.entries.state().entries[0].timerStartedAt);
    QVERIFY(d.entries.state().entries[1].timerStartedAt);
    QCOMPARE(d.entries.state().entries[1].date, QStringLiteral("2026-01-07"));
}

// failNext makes the next backend call fail with that text.
void TestDayViewModel::failedNoteChangePutsTheOldNoteBack()
{
    Day d;
    const QString id = d.queries
                           .addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                                     QStringLiteral("2026-01-07"), 1.0, QStringLiteral("Old"))
                           .id;
    d.load();
    d.day.openNote(id);
    QCOMPARE(d.day.noteValue().toString(), QStringLiteral("Old"));
    QVERIFY(!d.day.noteRequired());
    d.queries.failNext = QStringLiteral("You can only log your own time.");
    d.day.saveNote(QStringLiteral("New"));
    d.day.closeNote();
    // After the failure the store rolls back to the stored note.
    QCOMPARE(d.entries.state().entries[0].description, std::optional<QString>(QStringLiteral("Old")));
    // The typed note is gone with the rollback, so the user is told.
    QCOMPARE(d.day.errorText(), QStringLiteral("You can only log your own time."));
}

// Today, with a required note, the timer is only started once the note is saved. After closing the
// dialog, a late saveNote has no row to act on, so nothing starts.
void TestDayViewModel::closingTheNoteDialogForgetsItsRow()
{
    Day d;
    d.day.choose(QStringLiteral("p-internal"), QStringLiteral("t-admin")); // today, needs a note
    QVERIFY(d.day.noteOpen());
    QVERIFY(d.day.noteRequired());
    QVERIFY(d.day.noteValue().isNull());
    d.day.closeNote();
    QVERIFY(!d.day.noteOpen());
    d.day.saveNote(QStringLiteral("late"));
    QVERIFY(!d.queries.log.contains(QStringLiteral("startNewTimer")));
}

// A note saved on a pending row only changes the row in memory; no create call is made until hours
// are set.
void TestDayViewModel::pendingRowWithItsNoteIsSavedByAStep()
{
    Day d;
    d.entries.selectDay(1); // a past day: the choice gives an unsaved row
    d.day.choose(QStringLiteral("p-internal"), QStringLiteral("t-admin"));
    d.day.openNote(d.pendingId());
    d.day.saveNote(QStringLiteral("Planning"));
    d.day.closeNote();
    QVERIFY(!d.queries.log.contains(QStringLiteral("createTimeEntry")));

    // The row already carries its note, so a step saves it without asking again.
    d.day.changeHours(d.pendingId(), 0.5);
    // The entry is created with both the hours and the note, and the pending row is dropped.
    QVERIFY(!d.day.noteOpen());
    QCOMPARE(d.queries.entries.size(), 1);
    QCOMPARE(d.queries.entries[0].hours, 0.5);
    QCOMPARE(d.queries.entries[0].description, std::optional<QString>(QStringLiteral("Planning")));
    QVERIFY(d.entries.state().pendingRows.isEmpty());
}

// Checks that both paths, the timer started today and the pending row on another day, store the
// project and task records taken from the projects store.
void TestDayViewModel::choicesCarryThePickedProjectRecords()
{
    Day d;
    d.load();
    // Today: a timer on the project and task as the projects store holds them, with the note asked for.
    d.day.choose(QStringLiteral("p-internal"), QStringLiteral("t-admin"));
    d.day.saveNote(QStringLiteral("standup"));
    QCOMPARE(d.queries.entries.size(), 1);
    QCOMPARE(d.queries.entries[0].projectId, QStringLiteral("p-internal"));
    QCOMPARE(d.queries.entries[0].taskId, QStringLiteral("t-admin"));
    QCOMPARE(d.queries.entries[0].date, QStringLiteral("2026-01-07"));
    QCOMPARE(d.queries.entries[0].description, std::optional<QString>(QStringLiteral("standup")));
    // The model row for the new entry shows the names from the project records.
    const auto row = d.day.rows()->index(0, 0).data(DayRowsModel::RowRole).value<DayRowGadget>();
    QCOMPARE(row.projectName() + u'/' + row.taskName(), QStringLiteral("Internal/Admin"));

    // Another day: an unsaved row holding the records; its note comes and goes before it is saved.
    d.entries.selectDay(1);
    d.day.choose(QStringLiteral("p-website"), QStringLiteral("t-design"));
    const DayRow pending = d.entries.state().pendingRows.value(0);
    // projectList[1] is Website, so the pending row holds the whole project record, not just its
    // id.
    QCOMPARE(pending.project, d.queries.projectList[1]);
    QCOMPARE(pending.task, (Task{QStringLiteral("t-design"), QStringLiteral("Design")}));
    d.day.openNote(d.pendingId());
    d.day.saveNote(QStringLiteral("draft"));
    QCOMPARE(d.entries.state().pendingRows.value(0).description,
             std::optional<QString>(QStringLiteral("draft")));
    d.day.openNote(d.pendingId());
    d.day.saveNote(QVariant()); // QML's null: no note
    QVERIFY(!d.entries.state().pendingRows.value(0).description);
    d.day.openNote(d.pendingId());
    d.day.saveNote(QStringLiteral("draft"));
    // Setting 1.5 hours saves the pending row with its latest note, "draft", as the second stored
    // entry, dated 2026-01-06.
    d.day.changeHours(d.pendingId(), 1.5);
    QCOMPARE(d.queries.entries.size(), 2);
    QCOMPARE(d.queries.entries[1].projectId, QStringLiteral("p-website"));
    QCOMPARE(d.queries.entries[1].date, QStringLiteral("2026-01-06"));
    QCOMPARE(d.queries.entries[1].hours, 1.5);
    QCOMPARE(d.queries.entries[1].description, std::optional<QString>(QStringLiteral("draft")));
}

// Each property must signal only its own changes, and only when its value actually changes.
void TestDayViewModel::eachPropertyNotifiesItsOwnChanges()
{
    Day d;
    d.load();
    QSignalSpy picker(&d.day, &DayViewModel::pickerOpenChanged);
    QSignalSpy note(&d.day, &DayViewModel::noteOpenChanged);
    QSignalSpy today(&d.day, &DayViewModel::selectedIsTodayChanged);
    QSignalSpy error(&d.day, &DayViewModel::errorTextChanged);
    d.day.openPicker();
    d.day.openPicker(); // already open: nothing changed
    QCOMPARE(picker.count(), 1);
    QCOMPARE(note.count() + today.count() + error.count(), 0);
    d.day.closePicker();
    QCOMPARE(picker.count(), 2);

    d.entries.selectDay(1);
    QCOMPARE(today.count(), 1);
    // The picker's two signals come from the earlier open and close, so changing the day fires
    // none of picker, note or error; it fires only selectedIsToday.
    QCOMPARE(picker.count() + note.count() + error.count(), 2);
}

QTEST_GUILESS_MAIN(TestDayViewModel)
#include "test_day_view_model.moc"
