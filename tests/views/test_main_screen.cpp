/*
 * Checks the popover's root and main screen. The root is either loaded from its resource URL or
 * mounted through PopoverFixture. Each test drives the fake auth, queries, settings, clock and
 * poll objects and reads scene items by object name or accessible name. Screen choice follows the
 * auth state set on the fake, and the week view follows the seeded entries and the settings' time
 * format. The account menu and focus tests read the fakes' logs to check which queries and auth
 * calls each action makes, and the last test hands in a DesktopPreferences object to follow the
 * desktop's colour scheme.
 */
#include "PopoverFixture.h"

#include "ui/style/DesktopPreferences.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

using namespace velmora::testing;

namespace {

QString text(QQuickItem* item)
{
    // A missing item reads as "<missing>", so a failed lookup shows in the comparison message
    // instead of dereferencing null.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

class TestMainScreen : public QObject {
    Q_OBJECT
private slots:
    void rootLoadsFromItsResourceUrl();
    void rootChoosesItsScreen();
    void showsALoadedWeek();
    void daySelectionAndTodayMarks();
    void accountMenuClosesOnAnOutsideClick();
    void accountMenuItems();
    void focusRefreshesAndPolls();
    void followsTheDesktopsDarkScheme();
};

void TestMainScreen::rootLoadsFromItsResourceUrl()
{
    PopoverFixture f;
    QQmlComponent component(&f.scene.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Views/AppRoot.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Uses the same initial properties as mountRoot; the unique_ptr owns the root and deletes it
    // when the test ends.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(f.rootProperties()));
    QVERIFY(qobject_cast<QQuickItem*>(root.get()));
    // Creating the root starts exactly one auth check.
    QCOMPARE(f.auth.calls, QStringList{QStringLiteral("checkAuth")});
}

void TestMainScreen::rootChoosesItsScreen()
{
    PopoverFixture f;
    f.auth.set(false, {}, true, {}); // the check is under way
    QVERIFY(f.mountRoot(false));
    // Mounting while the check is under way still makes exactly one auth check.
    QCOMPARE(f.auth.calls, QStringList{QStringLiteral("checkAuth")});
    // Not signed in while a check runs: the spinner shows.
    QVERIFY(f.scene.find(QStringLiteral("startupSpinner")));
    f.scene.save(QStringLiteral("root_spinner"));

    // The check ends without a user: the sign-in screen replaces the spinner.
    f.auth.set(false, {}, false, {});
    f.scene.settle();
    QVERIFY(f.scene.find(QStringLiteral("signInScreen")));

    // A sign-in started from that screen keeps it, in its waiting state.
    f.auth.set(false, {}, true, {});
    f.scene.settle();
    QVERIFY(f.scene.find(QStringLiteral("signInScreen")));

    // A signed-in user switches to the main screen.
    f.auth.set(true, velmora::User{QStringLiteral("user-1"), QString(), QStringLiteral("a@b")}, false, {});
    f.scene.settle();
    QVERIFY(f.scene.find(QStringLiteral("mainScreen")));

    // Losing the user goes back to sign-in and removes the main screen.
    f.auth.set(false, {}, false, {});
    f.scene.settle();
    QVERIFY(f.scene.find(QStringLiteral("signInScreen")));
    QVERIFY(!f.scene.find(QStringLiteral("mainScreen")));
}

void TestMainScreen::showsALoadedWeek()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-05"),
                       7.5, QStringLiteral("Landing page"));
    f.queries.addEntry(QStringLiteral("p-internal"), QStringLiteral("t-admin"), QStringLiteral("2026-01-07"),
                       1.5);
    f.queries.addEntry(
        QStringLiteral("p-support"), QStringLiteral("t-calls"), QStringLiteral("2026-01-07"), 0.5,
        QStringLiteral("A long note about a call with the customer that goes on and on past the row"));
    QVERIFY(f.mountRoot());

    QCOMPARE(text(f.scene.find(QStringLiteral("weekLabel"))), QStringLiteral("Jan 5 - 11"));
    QCOMPARE(text(f.scene.find(QStringLiteral("avatar"))), QStringLiteral("A"));
    // dayTotal0 holds the first day's only entry; dayTotal2 sums 1.5 + 0.5 from two entries on the
    // same day.
    QCOMPARE(text(f.scene.find(QStringLiteral("dayTotal0"))), QStringLiteral("7.50h"));
    QCOMPARE(text(f.scene.find(QStringLiteral("dayTotal2"))), QStringLiteral("2.00h"));
    // A day with no hours has no total item at all.
    QVERIFY(!f.scene.find(QStringLiteral("dayTotal1"))); // nothing logged: no third line
    // The daily total is for the selected day, which starts at index 2.
    QCOMPARE(text(f.scene.find(QStringLiteral("dailyTotalValue"))), QStringLiteral("2.00h"));

    QQuickItem* internal = f.scene.find(QStringLiteral("row_Internal / Admin"));
    QVERIFY(internal);
    // An entry without a note asks for one in its second line and offers an "Add a note" control.
    QCOMPARE(text(f.scene.find(QStringLiteral("rowSecondLine"), internal)), QStringLiteral("Needs a note"));
    QVERIFY(f.scene.findByAccessibleName(QStringLiteral("Add a note")));
    // The long note appears whole in the edit control's accessible name.
    QVERIFY(f.scene.findByAccessibleName(QStringLiteral(
        "Edit note: A long note about a call with the customer that goes on and on past the row")));
    f.scene.save(QStringLiteral("main_screen"));

    // In the hours-and-minutes format.
    f.queries.settings.timeFormat = QStringLiteral("hours_minutes");
    // Refetching the settings picks up the changed format, so 7.5 hours reads as 7:30.
    f.settings.fetchSettings();
    f.scene.settle();
    QCOMPARE(text(f.scene.find(QStringLiteral("dayTotal0"))), QStringLiteral("7:30"));
    QCOMPARE(text(f.scene.find(QStringLiteral("dailyTotalValue"))), QStringLiteral("2:00"));
}

void TestMainScreen::daySelectionAndTodayMarks()
{
    PopoverFixture f;
    f.seedProjects();
    QVERIFY(f.mountRoot());
    const QColor blue500(0x3b, 0x82, 0xf6);
    // Today is index 2, and its circle is blue500.
    QCOMPARE(f.scene.find(QStringLiteral("dayCircle2"))->property("color").value<QColor>(), blue500);
    // Index 5 is drawn at 60 % opacity.
    QCOMPARE(f.scene.find(QStringLiteral("day5"))->opacity(), 0.6);
    // With no entries the empty state shows and there is no daily total.
    QVERIFY(f.scene.find(QStringLiteral("emptyState")));
    QVERIFY(!f.scene.find(QStringLiteral("dailyTotal")));

    QVERIFY(f.scene.find(QStringLiteral("day2"))->property("checked").toBool());
    f.scene.click(f.scene.find(QStringLiteral("day0")));
    // Clicking a day sets the entries model's selected index.
    QCOMPARE(f.entries.selectedDayIndex(), 0);
    // Assistive technologies read the selected day as the checked one, also after a second click on it.
    QVERIFY(f.scene.find(QStringLiteral("day0"))->property("checked").toBool());
    QVERIFY(!f.scene.find(QStringLiteral("day2"))->property("checked").toBool());
    f.scene.click(f.scene.find(QStringLiteral("day0")));
    QVERIFY(f.scene.find(QStringLiteral("day0"))->property("checked").toBool());
    // Today stays marked while another day is selected.
    QCOMPARE(f.scene.find(QStringLiteral("dayCircle2"))->property("color").value<QColor>(), blue500);
    f.scene.save(QStringLiteral("day_strip_monday_selected"));

    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Previous week")));
    // Moving to another week keeps the selected index, and no circle there has today's colour,
    // since today is not in that week.
    QCOMPARE(text(f.scene.find(QStringLiteral("weekLabel"))), QStringLiteral("Dec 29 - Jan 4"));
    QCOMPARE(f.entries.selectedDayIndex(), 0);
    for (int i = 0; i < 7; ++i)
        QVERIFY(f.scene.find(QStringLiteral("dayCircle%1").arg(i))->property("color").value<QColor>() !=
                blue500);

    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Next week")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Next week")));
    QCOMPARE(text(f.scene.find(QStringLiteral("weekLabel"))), QStringLiteral("Jan 12 - 18"));
    // Today returns to today's week and selects today's index, 2, wherever the selection was
    // before.
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Today")));
    QCOMPARE(text(f.scene.find(QStringLiteral("weekLabel"))), QStringLiteral("Jan 5 - 11"));
    QCOMPARE(f.entries.selectedDayIndex(), 2);
}

void TestMainScreen::accountMenuClosesOnAnOutsideClick()
{
    PopoverFixture f;
    QVERIFY(f.mountRoot());
    f.scene.click(f.scene.find(QStringLiteral("avatar")));
    QQuickItem* panel = f.scene.find(QStringLiteral("menuPanel"));
    QVERIFY(panel);
    QVERIFY(visibleTexts(panel).contains(QStringLiteral("Ada Lovelace")));
    QVERIFY(visibleTexts(panel).contains(QStringLiteral("ada@corvanta.com")));
    f.scene.save(QStringLiteral("account_menu"));

    // Snapshots of the query log and the selection, to prove the outside click did nothing else.
    const QStringList callsBefore = f.queries.log;
    const int dayBefore = f.entries.selectedDayIndex();
    // The click lands on a day button under the layer: it only closes the menu.
    f.scene.clickAt(QPointF(20, 130));
    QVERIFY(!f.scene.find(QStringLiteral("menuPanel")));
    QCOMPARE(f.queries.log, callsBefore);
    QCOMPARE(f.entries.selectedDayIndex(), dayBefore);
    QCOMPARE(f.auth.calls, QStringList{QStringLiteral("checkAuth")});
}

void TestMainScreen::accountMenuItems()
{
    PopoverFixture f;
    QVERIFY(f.mountRoot());
    // Clearing the log leaves only the calls that Refresh makes.
    f.queries.log.clear();
    f.scene.click(f.scene.find(QStringLiteral("avatar")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Refresh")));
    QVERIFY(!f.scene.find(QStringLiteral("menuPanel")));
    // Refresh loads the shown week's entries, then projects, then settings, in that order.
    QCOMPARE(f.queries.log, (QStringList{QStringLiteral("timeEntries 2026-01-05..2026-01-11"),
                                         QStringLiteral("projects"), QStringLiteral("appSettings")}));

    f.scene.click(f.scene.find(QStringLiteral("avatar")));
    f.scene.click(f.scene.findByAccessibleName(QStringLiteral("Sign out")));
    QVERIFY(!f.scene.find(QStringLiteral("menuPanel")));
    // Sign out ends in a logout call on the auth object.
    QCOMPARE(f.auth.calls.last(), QStringLiteral("logout"));
}

void TestMainScreen::focusRefreshesAndPolls()
{
    PopoverFixture f;
    QVERIFY(f.mountRoot());
    QVERIFY(f.scene.window().isActive());
    // Mount load plus the refresh for the focus the popover already has.
    const auto loads = [&] {
        return f.queries.log.filter(QStringLiteral("timeEntries")).size();
    };
    QCOMPARE(loads(), 2);
    QVERIFY(f.poll.isPolling());
    // One minute on the fake clock with no timer running brings exactly one more load.
    f.clock.advance(60'000);
    QCOMPARE(loads(), 3);

    // Signing out unmounts the main screen, which stops the poll.
    f.auth.set(false, {}, false, {});
    f.scene.settle();
    // Polling stops once the main screen is gone.
    QVERIFY(!f.poll.isPolling());
}

void TestMainScreen::followsTheDesktopsDarkScheme()
{
    PopoverFixture f;
    f.seedProjects();
    f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"), QStringLiteral("2026-01-07"),
                       2.0, QStringLiteral("Landing page"));
    f.queries.addEntry(QStringLiteral("p-internal"), QStringLiteral("t-admin"), QStringLiteral("2026-01-07"),
                       1.0);
    velmora::DesktopPreferences preferences;
    QVariantMap properties = f.rootProperties();
    // The preferences object reaches the root as its `preferences` property.
    properties.insert(QStringLiteral("preferences"), QVariant::fromValue(&preferences));
    f.auth.set(true, velmora::User{f.queries.userId, QString(), QStringLiteral("ada@x")}, false, {});
    QVERIFY(f.scene.load("import Velmora.Views\nAppRoot {}", properties));
    QCOMPARE(f.scene.root()->property("color").value<QColor>(), QColor(Qt::white));

    // Value 1 for the freedesktop appearance color-scheme key means the desktop prefers dark.
    preferences.applySetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                             1u);
    f.scene.settle();
    // The root's colour changes once the scene settles, without reloading the root.
    QCOMPARE(f.scene.root()->property("color").value<QColor>(), QColor(0x02, 0x08, 0x17));
    QTest::qWait(200); // the day buttons' 150 ms colour change, for the picture
    f.scene.save(QStringLiteral("main_screen_dark"));
}

QTEST_MAIN(TestMainScreen)
#include "test_main_screen.moc"
