#include "RestFixture.h"
#include "tests/devstack/gateway_test_support.h"
#include "ui/backend/DataAccess.h"
#include "ui/core/TimerRowEntry.h"

#include <QDate>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

const QString kDemoUserId = QStringLiteral("6d1c7e1a-0001-4a6e-9c1d-5e0f3a2b0001");
const QString kVisitorId = QStringLiteral("6d1c7e1a-0004-4a6e-9c1d-5e0f3a2b0004");

// The task carries a lookup with only the user id set, so every caller of the data access sees the
// same fixed signed-in user.
QCoro::Task<AuthUserLookup> signedInAs(QString userId)
{
    co_return AuthUserLookup{.userId = userId};
}

class SignedInUser final : public AuthUserSource {
public:
    explicit SignedInUser(QString id) : m_id(std::move(id)) {}
    // Each call starts a fresh task, so the user source can be asked any number of times.
    QCoro::Task<AuthUserLookup> getUser() override { return signedInAs(m_id); }

private:
    QString m_id;
};

// The data-access API of one signed-in user against the running stand-in.
struct StandinSession {
    StandinHttp http;
    QString userId;
    RestFixture rest;
    SignedInUser authUser{userId};
    DataAccess data{rest.client, authUser};

    StandinSession(const StandinEnvironment& environment, QString user)
        : http(environment), userId(std::move(user)),
          rest(signIn(http, userId).accessToken, environment.url, QString::fromUtf8(environment.key))
    {
    }

    // Waits at most 30000 ms for the task. A timeout throws std::runtime_error, and a backend
    // failure throws QueryError with its message. For a void task nothing is returned.
    template <typename T> T run(QCoro::Task<T> task)
    {
        Outcome<T> outcome(std::move(task));
        if (!rest.finish(outcome, 30000))
            throw std::runtime_error("the operation did not finish");
        if (outcome.state().failure)
            throw QueryError(*outcome.state().failure);
        // The compile-time branch lets run be used with QCoro::Task<void>, where there is no
        // value() to return.
        if constexpr (!std::is_void_v<T>)
            return outcome.value();
    }
};

// Only QueryError is caught here, so a timeout's runtime_error still fails the test. A task that
// succeeds yields a marker text, so the QCOMPARE shows a readable mismatch.
QString failureOf(StandinSession& session, QCoro::Task<TimeEntry> task)
{
    try {
        session.run(std::move(task));
    } catch (const QueryError& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// The data-access API end to end against the local stand-in over real PostgreSQL.
class TestDataAccessStandin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_environment = standinEnvironment();
        VELMORA_REQUIRE_STANDIN(m_environment);
    }

    void readsTheOrganisation()
    {
        Fixture fixture(m_environment->pgConninfo);
        StandinSession session(*m_environment, fixture.createUser(QStringLiteral("Backend Reader")));

        const CurrentUserLookup user = session.run(session.data.currentUser());
        QCOMPARE(user.user.value().id, session.userId);
        QCOMPARE(user.user->name, QStringLiteral("Backend Reader"));
        // couldNotCheck false means the lookup got an answer, unlike a transport failure.
        QVERIFY(!user.couldNotCheck);
        QCOMPARE(session.run(session.data.appSettings()).timeFormat, QStringLiteral("decimal"));

        // Other tests may add projects of their own meanwhile: look at the demo organisation's.
        QList<Project> projects;
        for (const Project& project : session.run(session.data.projects()))
            if (project.id.startsWith(QLatin1String("project-")))
                projects << project;
        QStringList names;
        for (const Project& project : projects)
            names << project.name;
        // The comparison is in order, so the indexes below mean Audit Support, Brand Refresh, Data
        // Migration, Internal and Website Relaunch.
        QCOMPARE(names, (QStringList{"Audit Support", "Brand Refresh", "Data Migration", "Internal",
                                     "Website Relaunch"}));
        QVERIFY(projects[0].requireNote);
        QVERIFY(projects[2].tasks.isEmpty());
        QVERIFY(!projects[3].color.has_value() || projects[3].color->isEmpty());
        QCOMPARE(projects[3].client.name, QStringLiteral("Corvanta"));
        QCOMPARE(projects[4].tasks, (QList<Task>{{"task-website-design", "Design"},
                                                 {"task-website-development", "Development"},
                                                 {"task-website-qa", "QA"}}));
    }

    // kVisitorId has no user row, so the lookup answers with no user rather than with a failure.
    void aUserWithoutARowHasNoAccess()
    {
        StandinSession session(*m_environment, kVisitorId);
        const CurrentUserLookup user = session.run(session.data.currentUser());
        QVERIFY(!user.user);
        QVERIFY(!user.couldNotCheck);
    }

    void entriesAndTimers()
    {
        Fixture fixture(m_environment->pgConninfo);
        StandinSession session(*m_environment, fixture.createUser(QStringLiteral("Backend Writer")));
        // ISO form, for example "2026-12-14", used both as the entry date and as the query range.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        DataAccess& data = session.data;

        const TimeEntry created = session.run(data.createTimeEntry(
            {session.userId, "project-brand", "task-brand-concept", today, 1.5, std::nullopt}));
        QCOMPARE(created.hours, 1.5);
        QCOMPARE(created.date, today);
        QCOMPARE(created.description, std::nullopt);
        QCOMPARE(created.project.name, QStringLiteral("Brand Refresh"));
        QCOMPARE(created.task, (Task{"task-brand-concept", "Concept"}));

        // An update that names only hours leaves the other fields, and the empty description, as
        // they were.
        QCOMPARE(session.run(data.updateTimeEntry(created.id, {.hours = 0.25})).hours, 0.25);
        const TimeEntry noted = session.run(
            data.updateTimeEntry(created.id, {.description = std::optional<QString>("Sketches")}));
        QCOMPARE(noted.description, std::optional<QString>("Sketches"));

        QList<TimeEntry> week = session.run(data.timeEntries(session.userId, today, today));
        QCOMPARE(week.size(), 1);
        QCOMPARE(week.first().id, created.id);

        const QList<TimerRow> started = session.run(data.startTimer(created.id));
        QCOMPARE(started.size(), 1);
        QVERIFY(started.first().timerStartedAt.has_value());
        // The running entry's hours are set to 2 while its timer runs. Stopping below must then
        // keep 2.0 rather than a time measured by the clock.
        const QList<TimerRow> set = session.run(data.setRunningHours(created.id, 2));
        QCOMPARE(set.first().id, created.id);
        const QList<TimerRow> stopped = session.run(data.stopTimer());
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!stopped.first().timerStartedAt);
        QCOMPARE(stopped.first().hours, 2.0);

        const QList<TimerRow> fresh =
            session.run(data.startNewTimer("project-internal", "task-internal-admin", today, std::nullopt));
        QCOMPARE(fresh.size(), 1);
        // The project and task are only needed to build a TimeEntry from the row. The checks below
        // look at its running state, user and date.
        const TimeEntry running = timeEntryFromTimerRow(fresh.first(), created.project, created.task);
        QVERIFY(running.isRunning());
        QCOMPARE(running.userId, session.userId);
        QCOMPARE(running.date, today);

        // After deleting the first entry, only the timer entry started above remains for today.
        session.run(data.deleteTimeEntry(created.id));
        week = session.run(data.timeEntries(session.userId, today, today));
        QCOMPARE(week.size(), 1);
        QCOMPARE(week.first().id, running.id);
    }

    void theBackendsRulesBecomeMessages()
    {
        Fixture fixture(m_environment->pgConninfo);
        StandinSession session(*m_environment, fixture.createUser(QStringLiteral("Backend Rules")));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        DataAccess& data = session.data;

        // Zero hours falls outside the backend's allowed range and comes back as a readable
        // message.
        QCOMPARE(
            failureOf(session, data.createTimeEntry(
                                   {session.userId, "project-brand", "task-brand-concept", today, 0, {}})),
            QStringLiteral("Hours must be more than 0 and no more than 200."));
        // Audit Support requires a note, and this entry has no description.
        QCOMPARE(
            failureOf(session, data.createTimeEntry(
                                   {session.userId, "project-audit", "task-audit-fieldwork", today, 1, {}})),
            QStringLiteral("This project needs a note on every time entry."));
        // The entry is for the demo user, not the signed-in one.
        QCOMPARE(failureOf(session, data.createTimeEntry(
                                        {kDemoUserId, "project-brand", "task-brand-concept", today, 1, {}})),
                 QStringLiteral("You can only log your own time."));
    }

    // Faults go to a path no other test uses, as tests may share the stand-in.
    void busyReadsAreRepeated()
    {
        Fixture fixture(m_environment->pgConninfo);
        StandinSession session(*m_environment, fixture.createUser(QStringLiteral("Backend Retry")));
        const HttpAnswer armed = session.http.send(
            "POST", "/__standin/faults", {{"Content-Type", "application/json"}},
            R"({"method":"GET","path_prefix":"/rest/v1/BackendRetryProbe","count":3,"status":503})");
        // Any 2xx status counts as armed.
        QCOMPARE(armed.status / 100, 2);

        const RestResult result =
            session.run(session.rest.client.from("BackendRetryProbe").select("id").send());
        // Three busy answers give three waits of 1 s, 2 s and 4 s, so the attempts start at 0,
        // 1000, 3000 and 7000 ms.
        QCOMPARE(session.rest.attemptOffsets(), (QList<qint64>{0, 1000, 3000, 7000}));
        // The fourth attempt must have reached the table, whatever its status, and must not have
        // failed in transport (status 0).
        QVERIFY2(result.status != 503 && result.status != 0, qPrintable(QString::number(result.status)));
    }

private:
    std::optional<StandinEnvironment> m_environment;
};

QTEST_GUILESS_MAIN(TestDataAccessStandin)
#include "test_data_access_standin.moc"
