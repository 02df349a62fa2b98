/*
 * Drives the popover's day view through the real stores against the in-memory backend, clicking,
 * typing and advancing the manual clock as a user and time would. Each test then checks both the
 * drawn items and what reached the backend. Every test builds its own fixture, seeds the projects,
 * optionally adds entries and mounts the root. A delayed answer or a one-off failure set on the
 * backend shows how unsaved rows, spinners and error lines behave while a request is waiting or
 * refused. Several tests save screenshots and compare their pixels with expected colours.
 */
#include "PopoverFixture.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

using namespace velmora::testing;

namespace {

QString text(QQuickItem* item)
{
    // A null item gives a marker text instead of a crash, so a missing control fails the
    // comparison with a readable value.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Row object names join the project and task names after a prefix; this one is the row of project
// Website, task Design.
const QString kWebsiteDesign = QStringLiteral("row_Website / Design");

// Walks every child item depth-first whatever its visibility, and returns the first whose object
// name matches, or null when none does. This reaches a button that is present but hidden until
// hover.
QQuickItem* findEvenHidden(QQuickItem* item, const QString& objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findEvenHidden(child, objectName))
            return found;
    return nullptr;
}

} // namespace

class TestDayView : public QObject {
    Q_OBJECT
private slots:
    void pastDayClickThrough();
    void pendingRowOfANoteProjectWaitsForItsNote();
    void failedSaveKeepsThePendingRow();
    void typingHours_data();
    void typingHours();
    void zeroHoursAreRefusedByTheBackend();
    void timerTodayStartsAndStops();
    void newTimerOfANoteProjectAsksFirst();
    void pickerTaskStepAndBack();
    void everyControlIsReachedByTab();
    void typingSurvivesTheTimersTick();
    void projectColoursInCssNotation_data();
    void projectColoursInCssNotation();
    void selectedTodayFollowsMidnight();
    void weekChangeShowsLoadingUntilItsAnswer_data();
    void weekChangeShowsLoadingUntilItsAnswer();
    void unsavedRowsLookUnsaved_data();
    void unsavedRowsLookUnsaved();
    void smallPiecesHaveTheirSizes();
    void runningTimeKeepsItsWidth();
    void blankNoteIsNoNote_data();
    void blankNoteIsNoNote();
};

void TestDayView::pastDayClickThrough()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    // Index 0 is the week's first day; selecting a past day makes adding a project create an
    // unsaved row instead of starting a timer.
    f.scene.click(f.scene.find(QStringLiteral("day0"))); // Monday, a past day

    // Add a project: Website has two tasks, so its task step opens.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    // The picker opens at the project list; choosing Website, which has two tasks, moves to a task
    // step, and choosing a task closes the picker.
    QVERIFY(f.scene.find(QStringLiteral("projectPicker")));
    f.scene.save(QStringLiteral("picker_projects"));
    f.scene.click(f.scene.find(QStringLiteral("project_Website")));
    f.scene.save(QStringLiteral("picker_tasks"));
    f.scene.click(f.scene.find(QStringLiteral("task_Design")));
    QVERIFY(!f.scene.find(QStringLiteral("projectPicker")));

    // An unsaved row at 0 hours; "−" does nothing, "+" saves it with half an hour.
    QQuickItem* row = f.scene.find(kWebsiteDesign);
    QVERIFY(row);
    // A freshly added row is not saved yet, so it shows zero hours and offers no timer.
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), row)), QStringLiteral("0.00h"));
    QVERIFY(!f.scene.find(QStringLiteral("startTimer"), row));
    f.scene.click(f.scene.find(QStringLiteral("decreaseHours"), row));
    // Decreasing from zero has nothing to send, so no create call may appear in the backend's
    // record of calls.
    QVERIFY(!f.queries.log.contains(QStringLiteral("createTimeEntry")));
    f.scene.click(f.scene.find(QStringLiteral("increaseHours"), row));
    // The first increase saves the pending row with one half-hour step, dated the selected day.
    QCOMPARE(f.queries.entries.size(), 1);
    QCOMPARE(f.queries.entries[0].hours, 0.5);
    QCOMPARE(f.queries.entries[0].date, QStringLiteral("2026-01-05"));
    row = f.scene.find(kWebsiteDesign);
    // Once saved, the row leaves the store's pending list; the row is looked up again because it
    // is now drawn from the saved entry.
    QCOMPARE(f.entriesStore.state().pendingRows.size(), 0);
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), row)), QStringLiteral("0.50h"));

    // Step up, then type 1:30.
    f.scene.click(f.scene.find(QStringLiteral("increaseHours"), row));
    // A second step adds another half hour: 0.5 + 0.5 = 1.0.
    QCOMPARE(f.queries.entries[0].hours, 1.0);
    f.scene.click(f.scene.find(QStringLiteral("hoursButton"), row));
    QQuickItem* field = f.scene.find(QStringLiteral("hoursField"), row);
    QVERIFY(field && field->hasActiveFocus());
    QCOMPARE(text(field), QStringLiteral("1.00"));
    // Hours typed as hours and minutes: 1:30 is 1 + 30/60 = 1.5.
    f.scene.typeText(QStringLiteral("1:30"));
    f.scene.key(Qt::Key_Return);
    QCOMPARE(f.queries.entries[0].hours, 1.5);
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), row)), QStringLiteral("1.50h"));
    // The day's total follows the single entry.
    QCOMPARE(text(f.scene.find(QStringLiteral("dailyTotalValue"))), QStringLiteral("1.50h"));

    // A note through the note button.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add a note")));
    QQuickItem* dialog = f.scene.find(QStringLiteral("noteDialog"));
    QVERIFY(dialog);
    // The dialog names the row and the selected day.
    QVERIFY(visibleTexts(dialog).contains(QStringLiteral("Website / Design \u00b7 Mon 5 Jan")));
    f.scene.typeText(QStringLiteral("Header layout"));
    // Ctrl+Return saves the note and closes the dialog; the note button's accessible name then
    // carries the note.
    f.scene.key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!f.scene.find(QStringLiteral("noteDialog")));
    QCOMPARE(f.queries.entries[0].description, std::optional<QString>(QStringLiteral("Header layout")));
    QVERIFY(f.scene.findByAccessibleName(QStringLiteral("Edit note: Header layout")));
    f.scene.save(QStringLiteral("day_view_past_day"));

    // Delete, with the question first.
    f.scene.hover(row);
    QQuickItem* remove = f.scene.findByAccessibleName(QStringLiteral("Remove Website / Design"));
    QVERIFY(remove);
    f.scene.save(QStringLiteral("day_view_row_hovered"));
    f.scene.click(remove);
    QQuickItem* confirm = f.scene.find(QStringLiteral("confirmDialog"));
    QVERIFY(confirm);
    QCOMPARE(text(f.scene.find(QStringLiteral("confirmMessage"))),
             QStringLiteral("Remove this row and delete 1.50h of logged time?"));
    f.scene.save(QStringLiteral("day_view_delete_question"));
    // Tab and then Return confirm the deletion, as the emptied backend and the empty state that
    // follow show.
    f.scene.key(Qt::Key_Tab);
    f.scene.key(Qt::Key_Return);
    QVERIFY(!f.scene.find(QStringLiteral("confirmDialog")));
    QVERIFY(f.queries.entries.isEmpty());
    QVERIFY(!f.scene.find(kWebsiteDesign));
    QVERIFY(f.scene.find(QStringLiteral("emptyState")));
}

void TestDayView::pendingRowOfANoteProjectWaitsForItsNote()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.find(QStringLiteral("day1")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    // A project with a single task skips the task step.
    f.scene.click(f.scene.find(QStringLiteral("project_Internal"))); // one task: chosen at once
    QQuickItem* row = f.scene.find(QStringLiteral("row_Internal / Admin"));
    QVERIFY(row);

    // Internal needs a note, so saving hours asks for one before anything is sent.
    f.scene.click(f.scene.find(QStringLiteral("increaseHours"), row));
    QVERIFY(f.scene.find(QStringLiteral("noteDialog")));
    QCOMPARE(text(f.scene.find(QStringLiteral("noteHint"))), QStringLiteral("This project needs a note"));
    f.scene.save(QStringLiteral("day_view_pending_needs_note"));
    // Escape cancels the dialog. Nothing is saved, yet the row keeps the half hour the click added
    // and says a note is missing.
    f.scene.key(Qt::Key_Escape);
    // Cancelled: unsaved, with its hours, saying it needs a note.
    QVERIFY(f.queries.entries.isEmpty());
    row = f.scene.find(QStringLiteral("row_Internal / Admin"));
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), row)), QStringLiteral("0.50h"));
    QCOMPARE(text(f.scene.find(QStringLiteral("rowSecondLine"), row)), QStringLiteral("Needs a note"));

    // Adding the note later saves it.
    f.scene.click(f.scene.find(QStringLiteral("rowText"), row));
    f.scene.typeText(QStringLiteral("Planning"));
    f.scene.click(f.scene.find(QStringLiteral("noteSave")));
    QCOMPARE(f.queries.entries.size(), 1);
    QCOMPARE(f.queries.entries[0].hours, 0.5);
    QCOMPARE(f.queries.entries[0].description, std::optional<QString>(QStringLiteral("Planning")));
    QCOMPARE(f.entriesStore.state().pendingRows.size(), 0);
}

void TestDayView::failedSaveKeepsThePendingRow()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.find(QStringLiteral("day0")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Support")));
    // The answer waits for the manual clock, so the request stays pending until the clock advances
    // by a second. The failure message is used by that one call only.
    f.queries.answerDelayMs = 1000;
    f.queries.failNext = QStringLiteral("You can only log your own time.");
    f.scene.click(
        f.scene.find(QStringLiteral("increaseHours"), f.scene.find(QStringLiteral("row_Support / Calls"))));
    // Until the backend answers the row stays as it was, unsaved.
    QCOMPARE(f.entriesStore.state().pendingRows.size(), 1);
    f.clock.advance(1000);
    f.scene.settle();
    QCOMPARE(f.entriesStore.state().pendingRows.size(), 1);
    // After the refusal the row is still pending at zero hours, not at the half hour the click
    // asked for.
    QCOMPARE(f.entriesStore.state().pendingRows[0].hours, 0.0);
    // The error line's first child holds the backend's message.
    QCOMPARE(text(f.scene.find(QStringLiteral("errorLine"))->childItems().value(0)),
             QStringLiteral("You can only log your own time."));
    f.scene.save(QStringLiteral("day_view_error_line"));
}

void TestDayView::typingHours_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("leaveWith");
    // The key is stored as an int because the column type is int; it is cast back to Qt::Key when
    // pressed.
    const int tab = Qt::Key_Tab; // leaving the field commits too
    // A comma works as the decimal mark: 2,5 becomes 2.5.
    QTest::newRow("a new amount") << "2,5" << 2.5 << true << int(Qt::Key_Return);
    QTest::newRow("leaving the field") << "2,5" << 2.5 << true << tab;
    // Escape leaves the stored 1.5 and sends nothing.
    QTest::newRow("Escape applies nothing") << "2,5" << 1.5 << false << int(Qt::Key_Escape);
    // An amount equal to the stored one is not sent.
    QTest::newRow("the same amount sends nothing") << "1.5" << 1.5 << false << tab;
    // Unreadable and negative input is dropped locally, so the stored 1.5 stays and no update call
    // is made.
    QTest::newRow("text that does not parse") << "soon" << 1.5 << false << tab;
    QTest::newRow("a negative amount") << "-2" << 1.5 << false << tab;
}

void TestDayView::typingHours()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(bool, sent);
    QFETCH(int, leaveWith);
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.5);
    QVERIFY(f.mountRoot());
    // Clears the calls made while mounting, so only the edit's calls are counted.
    f.queries.log.clear();
    QQuickItem* row = f.scene.find(kWebsiteDesign);
    f.scene.click(f.scene.find(QStringLiteral("hoursButton"), row));
    f.scene.typeText(typed);
    f.scene.key(Qt::Key(leaveWith));
    QCOMPARE(f.queries.entries[0].hours, stored);
    QCOMPARE(f.queries.log.count(QStringLiteral("updateTimeEntry")), sent ? 1 : 0);
    // In every row of data the editor closes after the key, whether or not anything was saved.
    QVERIFY(!f.scene.find(QStringLiteral("hoursField"), row));
}

void TestDayView::zeroHoursAreRefusedByTheBackend()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.5);
    QVERIFY(f.mountRoot());
    QQuickItem* row = f.scene.find(kWebsiteDesign);
    f.scene.click(f.scene.find(QStringLiteral("hoursButton"), row));
    f.scene.typeText(QStringLiteral("0"));
    f.scene.key(Qt::Key_Return);
    // Zero passes the view and is sent. The backend then refuses it, since hours must be above 0
    // and at most 200.
    QCOMPARE(f.queries.log.count(QStringLiteral("updateTimeEntry")), 1);
    // After the refusal the row shows the stored 1.50h again.
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), row)), QStringLiteral("1.50h"));
    QCOMPARE(text(f.scene.find(QStringLiteral("errorLine"))->childItems().value(0)),
             QStringLiteral("Hours must be more than 0 and no more than 200."));

    // The message goes when the next load of the week starts.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Next week")));
    QVERIFY(!f.scene.find(QStringLiteral("errorLine")));
}

void TestDayView::timerTodayStartsAndStops()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    QVERIFY(f.mountRoot());
    QQuickItem* row = f.scene.find(kWebsiteDesign);
    // The start day is today, so a saved row there offers a timer.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Start timer")));
    QVERIFY(f.queries.entries[0].timerStartedAt.has_value());
    QVERIFY(f.scene.findByAccessibleName(QStringLiteral("Stop timer")));
    // Fifteen minutes of running time add 15/60 = 0.25 hours to the stored 1.0, giving 1.25 in the
    // row and in the selected day's total.
    f.clock.advance(15 * 60'000);
    f.scene.settle();
    QCOMPARE(text(f.scene.find(QStringLiteral("runningTime"), row)), QStringLiteral("1.25"));
    QCOMPARE(text(f.scene.find(QStringLiteral("dayTotal2"))), QStringLiteral("1.25h"));
    f.scene.save(QStringLiteral("day_view_running"));

    // Typing into a running row re-anchors it even with the same amount.
    f.queries.log.clear();
    f.scene.click(f.scene.find(QStringLiteral("runningTime"), row));
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursField"), row)), QStringLiteral("1.25"));
    f.scene.key(Qt::Key_Return);
    QCOMPARE(f.queries.log, QStringList{QStringLiteral("setRunningHours")});

    // Stopping adds the elapsed minutes into the hours, so the saved row shows 1.25h.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Stop timer")));
    QVERIFY(!f.queries.entries[0].timerStartedAt.has_value());
    QCOMPARE(text(f.scene.find(QStringLiteral("hoursButton"), f.scene.find(kWebsiteDesign))),
             QStringLiteral("1.25h"));

    // On another day there is no "Start timer".
    f.scene.click(f.scene.find(QStringLiteral("day1")));
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-build"), QStringLiteral("2026-01-06"),
                       1.0);
    // The entry is added on the backend after the day change, so an explicit fetch is needed
    // before its row appears.
    f.entries.fetchEntries();
    f.scene.settle();
    QVERIFY(f.scene.find(QStringLiteral("row_Website / Build")));
    QVERIFY(!f.scene.findByAccessibleName(QStringLiteral("Start timer")));
}

void TestDayView::newTimerOfANoteProjectAsksFirst()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    // On today, choosing a project starts a new timer at once, but a project that needs a note
    // asks for the note first.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Internal")));
    QVERIFY(f.scene.find(QStringLiteral("noteDialog")));
    QVERIFY(visibleTexts(f.scene.find(QStringLiteral("noteDialog")))
                .contains(QStringLiteral("Internal / Admin \u00b7 Wed 7 Jan")));
    // Cancelling the note cancels the timer: no start call is made.
    f.scene.click(f.scene.find(QStringLiteral("noteCancel")));
    QVERIFY(!f.queries.log.contains(QStringLiteral("startNewTimer")));

    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Internal")));
    f.scene.typeText(QStringLiteral("Standup"));
    // With a note, the timer starts on a new entry that carries it.
    f.scene.key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.queries.entries.size(), 1);
    QVERIFY(f.queries.entries[0].timerStartedAt.has_value());
    QCOMPARE(f.queries.entries[0].description, std::optional<QString>(QStringLiteral("Standup")));
    f.scene.save(QStringLiteral("day_view_new_timer"));
    QVERIFY(
        f.scene.find(QStringLiteral("runningTime"), f.scene.find(QStringLiteral("row_Internal / Admin"))));
}

void TestDayView::pickerTaskStepAndBack()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Website"))); // two tasks
    // The task step shows a banner and hides the other projects until Back is pressed.
    QVERIFY(f.scene.find(QStringLiteral("pickerBanner")));
    QVERIFY(!f.scene.find(QStringLiteral("project_Support")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Back")));
    QVERIFY(f.scene.find(QStringLiteral("project_Support")));

    // Closing from the task step and opening again shows the project list.
    f.scene.click(f.scene.find(QStringLiteral("project_Website")));
    // Closing from the task step resets the picker, so reopening shows the project list.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Close")));
    QVERIFY(!f.scene.find(QStringLiteral("projectPicker")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QVERIFY(f.scene.find(QStringLiteral("project_Support")));

    // With no projects at all.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Close")));
    // Clearing the backend's projects and fetching again gives the empty picker.
    f.queries.projectList.clear();
    f.projects.fetchProjects();
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QVERIFY(f.scene.find(QStringLiteral("noProjects")));
    f.scene.save(QStringLiteral("picker_empty"));
}

void TestDayView::everyControlIsReachedByTab()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    QVERIFY(f.mountRoot());
    // Reads the accessible name from the item's attached accessibility object, or an empty name
    // for a null item or one without it.
    const auto accessibleName = [](QQuickItem* item) {
        for (QObject* child : item ? item->children() : QObjectList())
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property("name").toString();
        return QString();
    };
    QStringList reached;
    // Forty presses give enough room for focus to pass every control at least once. Names are
    // collected without duplicates, so the order of the tab chain is not tested.
    for (int i = 0; i < 40; ++i) {
        f.scene.key(Qt::Key_Tab);
        const QString name = accessibleName(f.scene.window().activeFocusItem());
        if (!name.isEmpty() && !reached.contains(name))
            reached << name;
    }
    for (const char* name : {"Account", "Previous week", "Today", "Next week", "Mon 5", "Sun 11",
                             "Website / Design", "Add a note", "Remove Website / Design", "Decrease hours",
                             "1.00h", "Increase hours", "Start timer", "Add project"})
        QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(u'|')));

    // The remove button shows while it has the keyboard focus.
    for (int i = 0;
         i < 40 && accessibleName(f.scene.window().activeFocusItem()) != u"Remove Website / Design"; ++i)
        f.scene.key(Qt::Key_Tab);
    QQuickItem* remove = f.scene.window().activeFocusItem();
    QCOMPARE(accessibleName(remove), QStringLiteral("Remove Website / Design"));
    // Focus alone must show the button fully, with a real width and full opacity, and Space
    // presses it.
    QVERIFY(remove->width() > 0);
    QCOMPARE(remove->opacity(), 1.0);
    f.scene.key(Qt::Key_Space);
    QVERIFY(f.scene.find(QStringLiteral("confirmDialog")));
}

// While a timer runs the store changes every second; the note being typed must not fall back.
void TestDayView::typingSurvivesTheTimersTick()
{
    PopoverFixture f;
    f.seedProjects();
    velmora::TimeEntry& running =
        f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                           QStringLiteral("2026-01-07"), 1.0, QStringLiteral("Old"));
    // The timer starts at the current clock time, so each advance below makes the store tick while
    // the note is being edited.
    running.timerStartedAt = f.queries.timestamp(f.clock.nowMs());
    QVERIFY(f.mountRoot());
    const auto fieldText = [&] {
        return text(f.scene.find(QStringLiteral("noteField")));
    };

    f.scene.click(f.scene.find(QStringLiteral("rowText"), f.scene.find(kWebsiteDesign)));
    // The note dialog opens holding the entry's existing note, so the typed words are appended to
    // it.
    f.scene.typeText(QStringLiteral(" and more"));
    f.clock.advance(1000);
    f.scene.settle();
    // A second of ticking must not reset the field to the stored note.
    QCOMPARE(fieldText(), QStringLiteral("Old and more"));
    f.scene.key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.queries.entries[0].description, std::optional<QString>(QStringLiteral("Old and more")));

    // The note asked for before a new timer of a project that needs one.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    f.scene.click(f.scene.find(QStringLiteral("project_Internal")));
    f.scene.typeText(QStringLiteral("Standup"));
    // The same check for the dialog asked for before a new timer of a project that needs a note.
    f.clock.advance(1000);
    f.scene.settle();
    QCOMPARE(fieldText(), QStringLiteral("Standup"));
    f.scene.key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.queries.entries.size(), 2);
    QCOMPARE(f.queries.entries[1].description, std::optional<QString>(QStringLiteral("Standup")));
}

void TestDayView::projectColoursInCssNotation_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QColor>("drawn"); // on the white row
    // Each row sets the project colour in a CSS notation and gives the colour expected at the
    // row's dot on a white row.
    QTest::newRow("rgb()") << "rgb(16, 185, 129)" << QColor(16, 185, 129);
    // Alpha 0x80 is 128 of 255, so each channel is blended halfway toward white. For example, red
    // 0xef = 239 gives 239·128/255 + 255·127/255 ≈ 247.
    QTest::newRow("#rrggbbaa, half transparent") << "#ef444480" << QColor(247, 161, 161);
    QTest::newRow("hsl()") << "hsl(217, 91%, 60%)" << QColor(0x3b, 0x82, 0xf6);
    QTest::newRow("named") << "teal" << QColor(0, 128, 128);
    // An unreadable value falls back to the client's colour, the same blue the hsl() row gives.
    QTest::newRow("unreadable: the client's colour") << "bluish" << QColor(0x3b, 0x82, 0xf6);
}

void TestDayView::projectColoursInCssNotation()
{
    QFETCH(QString, css);
    QFETCH(QColor, drawn);
    PopoverFixture f;
    f.seedProjects();
    // Index 2 is Website, as the projects are seeded in the order Internal, Support, Website.
    f.queries.projectList[2].color = css; // Website, client Acme in #3b82f6
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    QVERIFY(f.mountRoot());
    QQuickItem* dot = f.scene.find(QStringLiteral("rowDot"));
    QVERIFY(dot);
    const QImage screen =
        f.scene.save(QStringLiteral("day_view_css_colour_") +
                     QString::fromLatin1(QTest::currentDataTag())
                         .toLower()
                         .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_")));
    const QPoint centre = dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2)).toPoint();
    const QColor pixel = screen.pixelColor(centre * screen.devicePixelRatio());
    // A tolerance of three per channel allows for rounding in blending and rendering.
    const auto near = [](int a, int b) {
        return std::abs(a - b) <= 3;
    };
    QVERIFY2(
        near(pixel.red(), drawn.red()) && near(pixel.green(), drawn.green()) &&
            near(pixel.blue(), drawn.blue()),
        qPrintable(pixel.name() + QStringLiteral(" drawn, ") + drawn.name() + QStringLiteral(" expected")));
}

void TestDayView::selectedTodayFollowsMidnight()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-08"),
                       1.0);
    // Starts the clock ten seconds before the end of the start day, so the entry dated on the next
    // day is not in the selected day yet.
    f.clock.setNow(PopoverFixture::startMs() + (14 * 3600 - 10) * 1000); // Wednesday 23:59:50 in Berlin
    QVERIFY(f.mountRoot());
    QVERIFY(!f.scene.find(kWebsiteDesign));
    // Crossing midnight moves the selection from index 2 to index 3, the new today. The entry's
    // row appears with a timer button, the new day's circle gets the accent fill, and the old
    // day's circle turns transparent.
    f.clock.advance(10'000);
    f.scene.settle();
    QCOMPARE(f.entriesStore.state().selectedDayIndex, 3);
    QVERIFY(f.scene.find(QStringLiteral("startTimer"), f.scene.find(kWebsiteDesign)));
    QCOMPARE(f.scene.find(QStringLiteral("dayCircle3"))->property("color").value<QColor>(),
             QColor(0x3b, 0x82, 0xf6));
    QCOMPARE(f.scene.find(QStringLiteral("dayCircle2"))->property("color").value<QColor>().alpha(), 0);
}

void TestDayView::weekChangeShowsLoadingUntilItsAnswer_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("entries") << "";
    QTest::newRow("a failure") << "Could not load your time";
}

void TestDayView::weekChangeShowsLoadingUntilItsAnswer()
{
    QFETCH(QString, failure);
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       1.0);
    QVERIFY(f.mountRoot());
    // The load waits a second on the manual clock; the first data row expects a plain answer, the
    // second a failure.
    f.queries.answerDelayMs = 1000;
    f.queries.failNext = failure;
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Next week")));
    // While the load waits, a spinner replaces the content, and the empty state must not show
    // early.
    QVERIFY(f.scene.find(QStringLiteral("contentSpinner")));
    QVERIFY(!f.scene.find(QStringLiteral("emptyState")));
    f.scene.save(QStringLiteral("day_view_week_loading"));
    f.clock.advance(1000);
    f.scene.settle();
    QVERIFY(!f.scene.find(QStringLiteral("contentSpinner")));
    // The next week has no entries, so the empty state shows after the answer; the error line
    // shows only for the failing row.
    QVERIFY(f.scene.find(QStringLiteral("emptyState")));
    QCOMPARE(bool(f.scene.find(QStringLiteral("errorLine"))), !failure.isEmpty());
}

void TestDayView::unsavedRowsLookUnsaved_data()
{
    PopoverFixture::addLooks();
}

// Quitting or signing out drops unsaved rows, so they must not look saved.
void TestDayView::unsavedRowsLookUnsaved()
{
    QFETCH(bool, dark);
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    f.setDark(dark);
    f.scene.click(f.scene.find(QStringLiteral("day0")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    // Support needs no note, so its row stays unsaved and visible until a step saves it.
    f.scene.click(f.scene.find(QStringLiteral("project_Support")));
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");

    // Along the top edge of the hours button: the border's colour, and gaps of the background between dashes.
    const auto edge = [&](const QImage& image, QQuickItem* button) {
        const qreal ratio = image.devicePixelRatio();
        const QPointF origin = button->mapToScene(QPointF(0, 0));
        const QColor inside = image.pixelColor((origin + QPointF(3, button->height() / 2)).toPoint() * ratio);
        int gaps = 0;
        for (int x = 8; x < button->width() - 8; ++x) {
            const QColor c = image.pixelColor((origin + QPointF(x, 0)).toPoint() * ratio);
            gaps += std::abs(c.red() - inside.red()) + std::abs(c.green() - inside.green()) +
                        std::abs(c.blue() - inside.blue()) <
                    12;
        }
        return gaps;
    };
    // Reads the accessible description from the item's attached accessibility object.
    const auto description = [](QQuickItem* item) {
        for (QObject* child : item->children())
            if (child->inherits("QQuickAccessibleAttached"))
                return child->property("description").toString();
        return QString();
    };
    QQuickItem* hours =
        f.scene.find(QStringLiteral("hoursButton"), f.scene.find(QStringLiteral("row_Support / Calls")));
    QCOMPARE(description(hours), QStringLiteral("not saved yet"));
    // The unsaved row is marked for assistive tools and drawn with at least four gap pixels along
    // its border.
    QVERIFY(edge(f.scene.save(QStringLiteral("day_view_unsaved_row_") + look), hours) >= 4);

    // One step saves the row; its description clears and its border has no gaps.
    f.scene.click(f.scene.find(QStringLiteral("increaseHours")));
    QCOMPARE(f.queries.entries.size(), 1);
    hours = f.scene.find(QStringLiteral("hoursButton"), f.scene.find(QStringLiteral("row_Support / Calls")));
    QCOMPARE(description(hours), QString());
    QCOMPARE(edge(f.scene.save(QStringLiteral("day_view_saved_row_") + look), hours), 0);
}

void TestDayView::smallPiecesHaveTheirSizes()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    // Fixed heights of two small pieces of the layout, checked in pixels.
    QCOMPARE(f.scene.find(QStringLiteral("todayButton"))->height(), 26.0);
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Add project")));
    QCOMPARE(f.scene.find(QStringLiteral("pickerHeader"))->height(), 49.0);
}

// Digits of equal width keep the running time from shifting as it counts.
void TestDayView::runningTimeKeepsItsWidth()
{
    PopoverFixture f;
    f.seedProjects();
    velmora::TimeEntry& running = f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                                                     QStringLiteral("2026-01-07"), 1.0);
    running.timerStartedAt = f.queries.timestamp(f.clock.nowMs());
    QVERIFY(f.mountRoot());
    QQuickItem* digits = f.scene.find(QStringLiteral("runningDigits"));
    QVERIFY(digits);
    QCOMPARE(text(f.scene.find(QStringLiteral("runningTime"))), QStringLiteral("1.00"));
    const qreal width = digits->implicitWidth();
    // Each minute adds 1/60 ≈ 0.0167 hours. For example, one minute gives 1.0167, shown rounded as
    // 1.02. The digits' width must stay the same for every value.
    for (int minutes = 1; minutes <= 60; ++minutes) { // 1.02, 1.03, … 1.98, 2.00
        f.clock.advance(60'000);
        f.scene.settle();
        QCOMPARE(digits->implicitWidth(), width);
    }
    QCOMPARE(text(f.scene.find(QStringLiteral("runningTime"))), QStringLiteral("2.00"));
}

void TestDayView::blankNoteIsNoNote_data()
{
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("secondLine");
    // Notes that are empty or only white space count as no note. A project that needs a note then
    // says so on the second line; the others show the client's name.
    QTest::newRow("empty, note required") << "p-internal"
                                          << "t-admin"
                                          << ""
                                          << "Needs a note";
    QTest::newRow("white space, note required") << "p-internal"
                                                << "t-admin"
                                                << " \t "
                                                << "Needs a note";
    QTest::newRow("empty, no note required") << "p-support"
                                             << "t-calls"
                                             << ""
                                             << "Beta";
    QTest::newRow("white space, no note required") << "p-support"
                                                   << "t-calls"
                                                   << "  "
                                                   << "Beta";
}

// Another client may leave an empty or blank note on an entry.
void TestDayView::blankNoteIsNoNote()
{
    QFETCH(QString, projectId);
    QFETCH(QString, taskId);
    QFETCH(QString, note);
    QFETCH(QString, secondLine);
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(projectId, taskId, QStringLiteral("2026-01-07"), 1.0, note);
    QVERIFY(f.mountRoot());
    QCOMPARE(text(f.scene.find(QStringLiteral("rowSecondLine"))), secondLine);
    // Without a note, and without the need of one, the button stays hidden until the pointer comes.
    QQuickItem* noteButton = findEvenHidden(f.scene.window().contentItem(), QStringLiteral("noteButton"));
    QVERIFY(noteButton);
    QCOMPARE(noteButton->property("label").toString(), QStringLiteral("Add a note"));
    QVERIFY(!noteButton->property("iconFilled").toBool());
}

QTEST_MAIN(TestDayView)
#include "test_day_view.moc"
