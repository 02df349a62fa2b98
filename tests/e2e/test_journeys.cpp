// Journeys through the real program as a person makes them: the program started as its user starts it,
// under a virtual X display, against the stand-in, with the real keychain, a panel playing the desktop's tray
// and a scripted browser. Every control is found by its accessible name through the accessibility bus and
// used with the X server's pointer and keyboard. Screenshots of every step go to build/tests/e2e/screens.
#include "Journey.h"
#include "WeekNames.h"
#include "XvfbDisplay.h"

#include <QDate>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// This is the exact text shown when the signed-in user's row no longer exists. signOutFromTheTray
// checks that it does not appear after an ordinary sign-out.
const QString kAccessLost = QStringLiteral("This account no longer has access to Velmora.");

// Parses the session JSON kept in the keychain and returns its access_token. It returns an empty
// string when nothing is stored or the field is absent.
QString storedAccessToken(Journey& journey)
{
    const auto stored = await(journey.keychain().get(kProgramSessionKey));
    return stored ? QJsonDocument::fromJson(stored->toUtf8()).object().value("access_token").toString()
                  : QString();
}

// Signs the user in at the stand-in beforehand, starts the program and opens its popover on the main screen.
// `storedToken` gets the access token as stored, before the program can have renewed it.
QString startSignedIn(Journey& journey, const QString& userId, const Headers& signInHeaders = {},
                      QString* storedToken = nullptr)
{
    // The session is stored before the program starts, so the program comes up signed in. The
    // token is read at once, before the program can have renewed it.
    storeSignedInSession(journey.http(), userId, journey.keychain(), signInHeaders);
    if (storedToken)
        *storedToken = storedAccessToken(journey);
    // Returns the first non-empty failure message; an empty result means every step, ending with
    // the Account control appearing, succeeded.
    if (QString failed = journey.start(); !failed.isEmpty())
        return failed;
    if (QString failed = journey.openPopover(); !failed.isEmpty())
        return failed;
    return journey.waitFor(QStringLiteral("Account"));
}

// Faults of the stand-in narrowed to this user's requests, so that tests running beside keep theirs.
int addFault(Journey& journey, const QJsonObject& rule)
{
    // Returns the HTTP status; callers expect 201 for a created fault rule.
    return journey.http()
        .send("POST", QStringLiteral("/__standin/faults"), {{"Content-Type", "application/json"}},
              QJsonDocument(rule).toJson(QJsonDocument::Compact))
        .status;
}

int clearFaults(Journey& journey, const QString& pathPrefix, const QString& userId)
{
    // Deletes only the rules whose path prefix and query text match this user, so faults set by
    // tests running in parallel survive. 204 is expected.
    return journey.http()
        .send("DELETE", QStringLiteral("/__standin/faults?path_prefix=%1&query_contains=%2")
                            .arg(encoded(pathPrefix), userId))
        .status;
}

// The program's today: the database's current_date is UTC's, a day off between 23:00 and 24:00 UTC.
std::string programToday()
{
    // Uses the local date for inserted entries, so rows land on the day the program shows as today
    // even in the hour when UTC's date differs.
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// Today's entry of the user with a timer that has been running for a quarter of an hour.
void addTimerRunningForAQuarterOfAnHour(Journey& journey, const QString& userId)
{
    // Zero stored hours and a start 15 minutes ago give a running total of 0.25 h. The tray label
    // "0.25 " and the window title "0.25 — Velmora" rely on this.
    journey.fixture().sql().exec(
        "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
        "timer_started_at) values ($1::uuid, 'project-internal', 'task-internal-admin', $2::date, 0, "
        "now() - interval '15 minutes')",
        {userId.toStdString(), programToday()});
}

// The user's entries as "project|date|hours|note|running", oldest first.
QStringList entriesOf(Journey& journey, const QString& userId)
{
    // Hours are cast to float8 text, so 2 reads as "2" and 0.5 as "0.5". The boolean reads as
    // "true" or "false". Callers match these exact spellings.
    const auto rows = journey.fixture().sql().exec(
        "select \"projectId\", date::text, hours::float8::text, coalesce(description, ''), "
        "(timer_started_at is not null)::text from public.\"TimeEntry\" where \"userId\" = $1::uuid "
        "order by \"createdAt\"",
        {userId.toStdString()});
    QStringList entries;
    for (int row = 0; row < rows.rows(); ++row) {
        QStringList fields;
        // Five matches the number of columns selected above.
        for (int column = 0; column < 5; ++column)
            fields << QString::fromStdString(rows.text(row, column));
        entries << fields.join(QLatin1Char('|'));
    }
    return entries;
}

} // namespace

class TestJourneys : public QObject {
    Q_OBJECT
public:
    explicit TestJourneys(QString displayFailure) : m_displayFailure(std::move(displayFailure)) {}

private slots:
    void initTestCase()
    {
        registerDBusTrayTypes();
        if (!m_displayFailure.isEmpty())
            QFAIL(qPrintable(m_displayFailure));
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(environment, QStringLiteral(VELMORA_PROJECT_URL));
        const QString connected = m_atSpi.connect();
        QVERIFY2(connected.isEmpty(), qPrintable(connected));
        m_world.emplace(JourneyWorld{*environment, m_atSpi, m_input, QStringLiteral(VELMORA_EXECUTABLE),
                                     QStringLiteral(VELMORA_SCREENS_FOLDER)});
    }

    // Qt Test runs init before every test function, so each journey starts signed out. Journeys
    // that need a session store one themselves.
    void init()
    {
        // Every journey begins with nobody signed in on this computer.
        KeychainCommands keychain(kProgramService);
        if (await(keychain.get(kProgramSessionKey)))
            await(keychain.remove(kProgramSessionKey));
    }

    void firstSignIn()
    {
        Journey journey(QStringLiteral("first-sign-in"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Fiona First"));
        JOURNEY_STEP(journey, journey.start());
        JOURNEY_STEP(journey, journey.openPopover());
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Sign in with Google")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Ready")));
        journey.shoot(QStringLiteral("sign-in-screen"));
        // Before sign-in, the tray menu's sign-out item exists but is disabled. An empty optional
        // would not equal false, so a missing item also fails here.
        QCOMPARE(signOutEnabled(journey.panel()), std::optional<bool>(false));

        JOURNEY_STEP(journey, journey.click(QStringLiteral("Sign in with Google")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Waiting for the browser…")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Complete sign-in in your browser")));
        journey.shoot(QStringLiteral("waiting-for-the-browser"));

        // Started again from the launcher meanwhile: the running one answers, with no second icon, and the
        // sign-in goes on.
        JOURNEY_STEP(journey, journey.startAgain());
        // The second launch must hand over to the running instance: the panel still holds a single
        // icon registration.
        QCOMPARE(journey.panel().registrations().size(), 1);
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Complete sign-in in your browser")));

        const QString address = journey.browser().waitForOpenedAddress(Journey::kStepTimeoutMs);
        QVERIFY2(!address.isEmpty(), "the program opened no browser");
        // The opened address must point at the backend's OAuth authorize endpoint, with its query
        // following.
        QVERIFY2(address.startsWith(journey.http().environment().url + QStringLiteral("/auth/v1/authorize?")),
                 qPrintable(address));
        // The scripted browser completes the sign-in at that address; the landing page must answer
        // 200 and say "Signed in".
        const auto landing = journey.browser().signIn(journey.http(), address, userId);
        QVERIFY2(landing.error.isEmpty(), qPrintable(landing.error));
        QCOMPARE(landing.status, 200);
        QVERIFY(landing.page.contains("Signed in"));

        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Add project")));
        journey.shoot(QStringLiteral("signed-in"));
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(journey.panel()), std::optional<bool>(true), 10'000);

        // The keyboard shortcut's command hides the popover and brings it back.
        JOURNEY_STEP(journey, journey.startAgain({QStringLiteral("--toggle")}));
        // One --toggle hides the popover and a second shows it again; the hidden state is seen by
        // the Account control disappearing.
        JOURNEY_STEP(journey, journey.waitGone(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.startAgain({QStringLiteral("--toggle")}));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        journey.shoot(QStringLiteral("toggled-by-the-shortcut"));
        JOURNEY_STEP(journey, journey.quit());
    }

    void aDaysWork()
    {
        Journey journey(QStringLiteral("a-days-work"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Dana Day"));
        // An access token that runs out during the journey: the program has to renew it on its own.
        QString firstToken;
        JOURNEY_STEP(journey,
                     startSignedIn(journey, userId, {{"X-Standin-Access-Token-Ttl", "100"}}, &firstToken));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("No time logged")));
        journey.shoot(QStringLiteral("an-empty-day"));

        // A project with one task starts its timer on today's date at once.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Add project")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Brand Refresh")));
        journey.shoot(QStringLiteral("picker"));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Brand Refresh")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Brand Refresh / Concept")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Stop timer")));
        // One project with one task creates exactly one entry, and its last field must show a
        // running timer.
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(journey, userId).size(), 1, 10'000);
        QVERIFY2(entriesOf(journey, userId).constFirst().endsWith(QStringLiteral("|true")),
                 qPrintable(entriesOf(journey, userId).join(QLatin1Char('\n'))));

        // The tray shows the running total, the same as the row, and moves on after a minute.
        // Beside the icon the total is followed by one space.
        QTRY_VERIFY_WITH_TIMEOUT(!trayLabel(journey.panel()).isEmpty(), 10'000);
        // The tray label is the total plus one trailing space; chopped(1) strips the space to find
        // the same total in the popover row.
        const QString first = trayLabel(journey.panel());
        QVERIFY2(first.startsWith(QStringLiteral("0.0")) && first.endsWith(QLatin1Char(' ')),
                 qPrintable(first));
        JOURNEY_STEP(journey, journey.waitFor(first.chopped(1)));
        journey.shoot(QStringLiteral("timer-running"));
        // Allows 75 seconds so that at least one minute boundary passes, after which the total
        // must have changed.
        QTRY_VERIFY_WITH_TIMEOUT(trayLabel(journey.panel()) != first, 75'000);
        const QString later = trayLabel(journey.panel());
        JOURNEY_STEP(journey, journey.waitFor(later.chopped(1)));
        journey.shoot(QStringLiteral("a-minute-later"));

        JOURNEY_STEP(journey, journey.click(QStringLiteral("Stop timer")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Start timer")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Daily total")));
        // With no timer running the tray label is empty.
        QTRY_COMPARE_WITH_TIMEOUT(trayLabel(journey.panel()), QString(), 10'000);
        journey.shoot(QStringLiteral("stopped"));
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(journey, userId).constFirst().endsWith(QStringLiteral("|false")),
                                 10'000);
        // The fields are project id, date, hours, note and running. Here the project, today's ISO
        // date and positive hours are checked.
        const QStringList saved = entriesOf(journey, userId).constFirst().split(QLatin1Char('|'));
        QCOMPARE(saved.value(0), QStringLiteral("project-brand"));
        QCOMPARE(saved.value(1), QDate::currentDate().toString(Qt::ISODate));
        QVERIFY2(saved.value(2).toDouble() > 0, qPrintable(saved.join(QLatin1Char('|'))));
        QVERIFY(!firstToken.isEmpty());
        // A different stored token proves the short-lived one was renewed while the program ran.
        QVERIFY2(storedAccessToken(journey) != firstToken, "the short-lived access token was never renewed");
        JOURNEY_STEP(journey, journey.quit());
    }

    void aPastDay()
    {
        Journey journey(QStringLiteral("a-past-day"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Pat Past"));
        JOURNEY_STEP(journey, startSignedIn(journey, userId));
        // Wednesday of the week before: a past day in any week.
        const QDate day = mondayOf(QDate::currentDate()).addDays(-7 + 2);
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Previous week")));
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(mondayOf(day))));
        // Day buttons are named by weekday abbreviation and day of month, for example "Wed 5".
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Wed %1").arg(day.day())));

        // A project that needs a note, with several tasks: a pending row with no hours and no timer.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Add project")));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Audit Support")));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Fieldwork")));
        const QString label = QStringLiteral("Audit Support / Fieldwork");
        JOURNEY_STEP(journey, journey.waitFor(label));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("0.00h")));
        // A past day's pending row offers no timer.
        QVERIFY(!journey.find(QStringLiteral("Start timer")));
        journey.shoot(QStringLiteral("pending-row"));
        // Nothing reaches the backend until hours are given.
        QVERIFY(entriesOf(journey, userId).isEmpty());

        // "+" gives it hours, and the note it needs is asked for before anything is saved.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Increase hours")));
        // The note dialog's title joins the row label and the day in English "ddd d MMM", for
        // example "Audit Support / Fieldwork · Wed 5 Mar".
        const QString noteTitle = label + QStringLiteral(" · ") +
                                  QLocale(QLocale::English).toString(day, QStringLiteral("ddd d MMM"));
        JOURNEY_STEP(journey, journey.waitFor(noteTitle));
        journey.shoot(QStringLiteral("note-required"));
        QVERIFY(entriesOf(journey, userId).isEmpty());
        JOURNEY_STEP(journey, journey.type(QStringLiteral("Walked the warehouse")));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Save")));
        JOURNEY_STEP(journey, journey.waitGone(noteTitle));
        // One step of "+" gives 0.5 hours, saved together with the note and with no timer.
        QTRY_COMPARE_WITH_TIMEOUT(
            entriesOf(journey, userId),
            QStringList{QStringLiteral("project-audit|%1|0.5|Walked the warehouse|false")
                            .arg(day.toString(Qt::ISODate))},
            10'000);
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("0.50h")));
        journey.shoot(QStringLiteral("saved-with-note"));

        // Typed hours replace the stepped ones.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("0.50h")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Hours")));
        // The hours are typed with a comma and shown as 2.25h, so a comma is accepted as the
        // decimal separator.
        JOURNEY_STEP(journey, journey.type(QStringLiteral("2,25")));
        journey.shoot(QStringLiteral("typing-hours"));
        JOURNEY_STEP(journey, journey.key(QStringLiteral("Return")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("2.25h")));
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(journey, userId).value(0).contains(QStringLiteral("|2.25|")),
                                 10'000);

        // Removing asks first, with the stored hours in the question.
        const auto row = journey.find(label);
        QVERIFY(row);
        // The row is hovered before its Remove button is clicked.
        JOURNEY_STEP(journey, journey.hover(*row));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Remove ") + label));
        // Push buttons carrying the label's name are excluded, so only a different kind of object
        // named like the row satisfies the wait.
        JOURNEY_STEP(journey, journey.waitForWhere(
                                  [&](const AccessibleInfo& object) {
                                      return object.name == label &&
                                             object.roleName != QStringLiteral("push button");
                                  },
                                  QStringLiteral("the confirmation")));
        journey.shoot(QStringLiteral("confirm-delete"));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Delete")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("No time logged")));
        // Deleting must remove the backend entry, not only the row.
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(journey, userId).isEmpty(), 10'000);
        journey.shoot(QStringLiteral("deleted"));
        JOURNEY_STEP(journey, journey.quit());
    }

    void weekNavigation()
    {
        Journey journey(QStringLiteral("week-navigation"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Wes Week"));
        JOURNEY_STEP(journey, startSignedIn(journey, userId));
        const QDate today = QDate::currentDate();
        const QDate monday = mondayOf(today);
        const QString todayButton = dayButtonName(today);
        // A day button counts as selected only when it is found and carries the Checked state.
        const auto selected = [&](const QString& name) {
            const auto object = journey.find(name);
            return object && has(object->states, AccessibleState::Checked);
        };
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(monday)));
        QVERIFY(selected(todayButton));
        journey.shoot(QStringLiteral("this-week"));

        JOURNEY_STEP(journey, journey.click(QStringLiteral("Next week")));
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(monday.addDays(7))));
        journey.shoot(QStringLiteral("next-week"));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Previous week")));
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(monday)));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Previous week")));
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(monday.addDays(-7))));
        // The same weekday stays selected; another day picked there stays picked.
        const QDate earlier = monday.addDays(-7 + (today.dayOfWeek() == 1 ? 1 : 0));
        const QString earlierButton = dayButtonName(earlier);
        JOURNEY_STEP(journey, journey.click(earlierButton));
        QTRY_VERIFY_WITH_TIMEOUT(selected(earlierButton), 5'000);
        journey.shoot(QStringLiteral("previous-week"));

        // "Today" returns to the current week and selects today again, replacing the day picked
        // last week.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Today")));
        JOURNEY_STEP(journey, journey.waitFor(weekLabel(monday)));
        QTRY_VERIFY_WITH_TIMEOUT(selected(todayButton), 5'000);
        journey.shoot(QStringLiteral("back-to-today"));
        JOURNEY_STEP(journey, journey.quit());
    }

    void accessLost()
    {
        Journey journey(QStringLiteral("access-lost"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Lee Lost"));
        storeSignedInSession(journey.http(), userId, journey.keychain());
        // An admin removes the account from the organisation while the program is not running.
        journey.fixture().sql().exec("delete from public.\"User\" where id = $1::uuid",
                                     {userId.toStdString()});
        JOURNEY_STEP(journey, journey.start());
        JOURNEY_STEP(journey, journey.openPopover());
        JOURNEY_STEP(journey, journey.waitFor(kAccessLost));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Sign in with Google")));
        journey.shoot(QStringLiteral("access-lost"));
        QCOMPARE(signOutEnabled(journey.panel()), std::optional<bool>(false));
        // Losing access must also clear the stored session, not only show the sign-in screen.
        QVERIFY(!await(journey.keychain().get(kProgramSessionKey)).has_value());
        JOURNEY_STEP(journey, journey.quit());
    }

    void signOutFromTheTray()
    {
        Journey journey(QStringLiteral("tray-sign-out"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Sam Signout"));
        // The running timer is inserted before sign-in, so the tray shows a total as soon as the
        // week loads.
        addTimerRunningForAQuarterOfAnHour(journey, userId);
        JOURNEY_STEP(journey, startSignedIn(journey, userId));
        QTRY_COMPARE_WITH_TIMEOUT(trayLabel(journey.panel()), QStringLiteral("0.25 "), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(journey.panel()), std::optional<bool>(true), 10'000);
        journey.shoot(QStringLiteral("signed-in-with-a-timer"));

        // Signs out through the tray menu rather than the popover.
        clickMenuItem(journey.panel(), kSignOutItem);
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Sign in with Google")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Ready")));
        QVERIFY(!journey.find(kAccessLost));
        QTRY_COMPARE_WITH_TIMEOUT(trayLabel(journey.panel()), QString(), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(journey.panel()), std::optional<bool>(false), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!await(journey.keychain().get(kProgramSessionKey)).has_value(), 10'000);
        journey.shoot(QStringLiteral("signed-out"));
        // Signing out stops nothing at the backend: the timer still runs there.
        QVERIFY(entriesOf(journey, userId).value(0).endsWith(QStringLiteral("|true")));
        JOURNEY_STEP(journey, journey.quit());
    }

    void withoutATray()
    {
        Journey journey(QStringLiteral("without-a-tray"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Nora Notray"));
        addTimerRunningForAQuarterOfAnHour(journey, userId);
        storeSignedInSession(journey.http(), userId, journey.keychain());

        // No panel and no system tray on this display: the popover is a window of its own, shown at once,
        // with the running total in its title.
        JOURNEY_STEP(journey, journey.startWithoutTray());
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        // The window title carries the running total, an em dash and the program name.
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("0.25 \u2014 Velmora")));
        journey.shoot(QStringLiteral("a-window-with-the-running-total"));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Stop timer")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Start timer")));
        // After stopping, a frame named exactly "Velmora" is required, so any total left in the
        // title fails the wait.
        JOURNEY_STEP(journey, journey.waitForWhere(
                                  [](const AccessibleInfo& object) {
                                      return object.name == QStringLiteral("Velmora") &&
                                             object.roleName == QStringLiteral("frame");
                                  },
                                  QStringLiteral("the window's title without a total")));
        journey.shoot(QStringLiteral("stopped"));

        // Put away, then a second start brings it back.
        JOURNEY_STEP(journey, journey.startAgain({QStringLiteral("--toggle")}));
        JOURNEY_STEP(journey, journey.waitGone(QStringLiteral("Account")));
        // A plain second start, unlike --toggle, brings the window back.
        JOURNEY_STEP(journey, journey.startAgain());
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        journey.shoot(QStringLiteral("shown-again"));

        // Ctrl+Q must end the program with exit code 0.
        JOURNEY_STEP(journey, journey.key(QStringLiteral("ctrl+q")));
        QTRY_COMPARE_WITH_TIMEOUT(journey.program().state(), QProcess::NotRunning, 20'000);
        const QByteArray errors = journey.program().readAllStandardError();
        QVERIFY2(journey.program().exitCode() == 0, errors.constData());
        // The no-tray message must appear exactly once on standard error, even though the window
        // was hidden and shown again.
        QCOMPARE(errors.count("velmora: this desktop has no tray"), 1);
    }

    void restartKeepsTheSession()
    {
        Journey journey(QStringLiteral("restart-keeps-the-session"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Robin Restart"));
        // This first run signs in through the browser, so the keychain holds the session when the
        // program quits.
        JOURNEY_STEP(journey, journey.start());
        JOURNEY_STEP(journey, journey.openPopover());
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Sign in with Google")));
        const auto landing = journey.browser().signIn(
            journey.http(), journey.browser().waitForOpenedAddress(Journey::kStepTimeoutMs), userId);
        QVERIFY2(landing.error.isEmpty() && landing.status == 200, qPrintable(landing.error));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.quit());

        // The start-up check looks the user up; held back a little, it shows its spinner meanwhile.
        QCOMPARE(addFault(journey, {{"method", "GET"},
                                    {"path_prefix", "/rest/v1/User"},
                                    {"query_contains", userId},
                                    {"count", 1},
                                    {"delay_ms", 4000}}),
                 201);
        // The fault set just before this start delays one GET on /rest/v1/User for this user by
        // 4000 ms, which keeps the Loading spinner up long enough to see it.
        JOURNEY_STEP(journey, journey.start());
        JOURNEY_STEP(journey, journey.openPopover());
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Loading")));
        journey.shoot(QStringLiteral("start-up-check"));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Add project")));
        QTRY_COMPARE_WITH_TIMEOUT(signOutEnabled(journey.panel()), std::optional<bool>(true), 10'000);
        // The browser was opened only once, for the first sign-in, so the restart reused the
        // stored session.
        QCOMPARE(journey.browser().openedCount(), 1);
        journey.shoot(QStringLiteral("signed-in-after-restart"));
        JOURNEY_STEP(journey, journey.quit());
    }

    void backendUnavailableForAWhile()
    {
        Journey journey(QStringLiteral("backend-unavailable"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Uma Unavailable"));
        // Stores 1.5 hours with a note and no timer, shown as "1.50h".
        journey.fixture().sql().exec(
            "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
            "description) "
            "values ($1::uuid, 'project-website', 'task-website-design', $2::date, 1.5, 'Mock-ups')",
            {userId.toStdString(), programToday()});
        JOURNEY_STEP(journey, startSignedIn(journey, userId));
        const QString label = QStringLiteral("Website Relaunch / Design");
        JOURNEY_STEP(journey, journey.waitFor(label));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("1.50h")));

        // From now on the backend answers this user's reads of entries with 503, as when it is overloaded.
        const QString prefix = QStringLiteral("/rest/v1/TimeEntry");
        // Up to 1000 of this user's entry reads answer 503 with a zero Retry-After, so the
        // program's retries do not wait.
        QCOMPARE(addFault(journey, {{"method", "GET"},
                                    {"path_prefix", prefix},
                                    {"query_contains", userId},
                                    {"count", 1000},
                                    {"status", 503},
                                    {"retry_after", "0"}}),
                 201);
        // Refresh is reached through the Account control; it forces a read of the entries, which
        // fails while the fault holds.
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Refresh")));
        // Said in words, not with the backend's own text.
        const QString away = QStringLiteral("Can't reach Velmora \u2014 the time shown may be out of date.");
        JOURNEY_STEP(journey, journey.waitFor(away));
        // The list stays as it was, and a change made meanwhile is saved.
        JOURNEY_STEP(journey, journey.waitFor(label));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Increase hours")));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("2.00h")));
        // Writes are not faulted: one "+" raises 1.5 to 2 hours, stored as "2" in float8 text.
        QTRY_VERIFY_WITH_TIMEOUT(entriesOf(journey, userId).value(0).contains(QStringLiteral("|2|")), 10'000);
        journey.shoot(QStringLiteral("unavailable"));

        // Clearing answers 204; after that, a refresh must remove the warning.
        QCOMPARE(clearFaults(journey, prefix, userId), 204);
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Account")));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Refresh")));
        JOURNEY_STEP(journey, journey.waitGone(away));
        JOURNEY_STEP(journey, journey.waitFor(label));
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("2.00h")));
        // The entry kept its note and project, with the 2 hours saved while reads failed, and no
        // timer.
        QCOMPARE(entriesOf(journey, userId),
                 QStringList{QStringLiteral("project-website|%1|2|Mock-ups|false")
                                 .arg(QDate::currentDate().toString(Qt::ISODate))});
        journey.shoot(QStringLiteral("recovered"));
        JOURNEY_STEP(journey, journey.quit());
    }

private:
    QString m_displayFailure;
    AtSpiClient m_atSpi;
    PersonInput m_input;
    std::optional<JourneyWorld> m_world;
};

// runOnOwnDisplay passes any display failure to the constructor; initTestCase then fails with it.
int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestJourneys>(argc, argv);
}

#include "test_journeys.moc"
