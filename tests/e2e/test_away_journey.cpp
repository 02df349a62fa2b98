// A person comes back to a timer that ran while they were away, with the real program against the stand-in,
// GNOME's idle monitor and the notification server played on the session bus by this test.

#include "Journey.h"
#include "XvfbDisplay.h"
#include "tests/away/FakeDesktopServices.h"

#include <QDate>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The running total of the user's running entry in whole minutes, as the backend counts it.
int runningMinutes(Journey& journey, const QString& userId)
{
    // Adds the stored hours, turned into minutes and rounded, to the whole minutes since the timer
    // started (floored). With 1 hour stored and a timer started 30 minutes ago that gives 60 + 30
    // = 90. Only entries with a running timer count, and it returns -1 unless exactly one such row
    // exists, so a missing or doubled running entry makes the later comparisons fail.
    const auto rows = journey.fixture().sql().exec(
        "select (round(hours * 60) + floor(extract(epoch from now() - timer_started_at) / 60))::int::text "
        "from public.\"TimeEntry\" where \"userId\" = $1::uuid and timer_started_at is not null",
        {userId.toStdString()});
    return rows.rows() == 1 ? QString::fromStdString(rows.text(0, 0)).toInt() : -1;
}

// Reads only the hours column, without the running part. It returns -1 when the user has no entry
// or more than one.
int storedMinutes(Journey& journey, const QString& userId)
{
    const auto rows = journey.fixture().sql().exec(
        "select round(hours * 60)::int::text from public.\"TimeEntry\" where \"userId\" = $1::uuid",
        {userId.toStdString()});
    return rows.rows() == 1 ? QString::fromStdString(rows.text(0, 0)).toInt() : -1;
}

} // namespace

// Receives the display start-up failure from runOnOwnDisplay. An empty string means the virtual
// display came up.
class TestAwayJourney : public QObject {
    Q_OBJECT
public:
    explicit TestAwayJourney(QString displayFailure) : m_displayFailure(std::move(displayFailure)) {}

private slots:
    void initTestCase()
    {
        registerDBusTrayTypes();
        // Fails before any other set-up, so the report names the display failure rather than a
        // later symptom of it.
        if (!m_displayFailure.isEmpty())
            QFAIL(qPrintable(m_displayFailure));
        const auto environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN_AT(environment, QStringLiteral(VELMORA_PROJECT_URL));
        const QString connected = m_atSpi.connect();
        QVERIFY2(connected.isEmpty(), qPrintable(connected));
        // The world is built once and shared by the test functions. It is handed m_atSpi and
        // m_input, which are declared before m_world.
        m_world.emplace(JourneyWorld{*environment, m_atSpi, m_input, QStringLiteral(VELMORA_EXECUTABLE),
                                     QStringLiteral(VELMORA_SCREENS_FOLDER)});
        KeychainCommands keychain(kProgramService);
        // Removes any session left in the keychain by an earlier run. The journey then stores
        // exactly the session it means to.
        if (await(keychain.get(kProgramSessionKey)))
            await(keychain.remove(kProgramSessionKey));
    }

    void awayTimeDiscarded()
    {
        // Both fakes are created and registered before the program starts, so the program finds
        // them on the session bus.
        FakeIdleMonitor monitor;
        FakeNotifications notifications;
        QVERIFY(monitor.isRegistered() && notifications.isRegistered());
        Journey journey(QStringLiteral("away-time-discarded"), *m_world);
        const QString userId = journey.fixture().createUser(QStringLiteral("Ada Away"));
        // Stores 1 hour on today's entry and a timer started 30 minutes ago, so the backend's
        // running total starts at 90 minutes.
        journey.fixture().sql().exec(
            "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
            "timer_started_at) values ($1::uuid, 'project-website', 'task-website-design', $2::date, 1, "
            "now() - interval '30 minutes')",
            {userId.toStdString(), QDate::currentDate().toString(Qt::ISODate).toStdString()});
        storeSignedInSession(journey.http(), userId, journey.keychain());
        JOURNEY_STEP(journey, journey.start());
        JOURNEY_STEP(journey, journey.openPopover());
        JOURNEY_STEP(journey, journey.waitFor(QStringLiteral("Website Relaunch / Design")));
        // The program asks the monitor to tell it after ten minutes without input, as a timer runs.
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.idleWatches.isEmpty(), 20'000);
        // The interval is in milliseconds: 10 × 60'000 = 600'000.
        QCOMPARE(monitor.idleWatchIntervals.constLast(), quint64(10 * 60'000));

        // Twelve minutes without input, then the person is back.
        monitor.idleTimeMs = 12 * 60'000;
        // Firing the idle watches while 12 minutes are reported makes the program register an
        // active watch. Firing that watch at 191 plays the person's return.
        monitor.fireIdleWatches();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.activeWatches.isEmpty(), 10'000);
        monitor.fireActiveWatches();
        // Only the banner's start and end are fixed here; the text between them is not checked.
        const auto isBanner = [](const AccessibleInfo& object) {
            return object.name.startsWith(QStringLiteral("Away ")) &&
                   object.name.endsWith(
                       QStringLiteral("(12 min) while Website Relaunch / Design was running"));
        };
        JOURNEY_STEP(journey, journey.waitForWhere(isBanner, QStringLiteral("the away banner")));
        // Exactly one desktop notification is expected, and it offers the same discard action as
        // the banner.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.shown.size(), 1, 10'000);
        QVERIFY(notifications.shown[0].actions.contains(QStringLiteral("Discard the away time")));
        journey.shoot(QStringLiteral("away-banner"));

        // The total is read before discarding so that the drop can be measured; 90 is the smallest
        // value the inserted row allows.
        const int before = runningMinutes(journey, userId);
        QVERIFY2(before >= 90, qPrintable(QString::number(before)));
        JOURNEY_STEP(journey, journey.click(QStringLiteral("Discard the away time")));
        JOURNEY_STEP(journey, journey.waitGone(QStringLiteral("Discard the away time")));
        // The backend holds 12 minutes less and the timer runs on (a minute may have turned meanwhile).
        QTRY_VERIFY_WITH_TIMEOUT(storedMinutes(journey, userId) <= before - 11, 10'000);
        const int stored = storedMinutes(journey, userId);
        QVERIFY2(stored == before - 12 || stored == before - 11,
                 qPrintable(QStringLiteral("%1 minutes before, %2 stored").arg(before).arg(stored)));
        QVERIFY(runningMinutes(journey, userId) >= stored);
        // The notification is expected to close with its own id once the away time is gone from
        // the banner.
        QTRY_COMPARE_WITH_TIMEOUT(notifications.closed, QList<uint>{notifications.shown[0].id}, 10'000);
        journey.shoot(QStringLiteral("discarded"));
        JOURNEY_STEP(journey, journey.quit());
    }

private:
    QString m_displayFailure;
    AtSpiClient m_atSpi;
    PersonInput m_input;
    std::optional<JourneyWorld> m_world;
};

int main(int argc, char** argv)
{
    return runOnOwnDisplay<TestAwayJourney>(argc, argv);
}

#include "test_away_journey.moc"
