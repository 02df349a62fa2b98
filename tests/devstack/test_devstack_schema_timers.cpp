// The four timer functions against the stand-in's database: what they return, what they leave in the
// table, and that one user never ends up with two running timers.

#include "tests/devstack/schema_test_db.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <cmath>

using namespace velmora::testing;

namespace {

// The timer functions are called as "select public.…()" and the tests read their single value as a
// JSON array of entries. A result with no value becomes an empty string, which does not parse, and
// so gives an empty array, as does JSON that is not an array.
QJsonArray rowsOf(const SqlResult& result)
{
    return QJsonDocument::fromJson(result.value().value_or(QString()).toUtf8()).array();
}

// A start of either kind: of an existing entry, or of a new one for the project and task.
struct StartCall {
    QString sql;
    QList<SqlValue> params;
};

// With newEntry the entry id is not used; a new entry is started for today with the note
// "Kick-off". Otherwise the project and task are not used.
StartCall startCall(bool newEntry, const QString& entryId, const QString& projectId, const QString& taskId)
{
    if (newEntry)
        return {QStringLiteral("select public.start_new_timer($1, $2, current_date, 'Kick-off')"),
                {projectId, taskId}};
    return {QStringLiteral("select public.start_timer($1)"), {entryId}};
}

// Returns an empty object when no row has that id, which callers test with isEmpty.
QJsonObject rowWithId(const QJsonArray& rows, const QString& id)
{
    for (const QJsonValue& row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toString() == id)
            return row.toObject();
    }
    return {};
}

} // namespace

// Every function shares one superuser connection and one organisation, and makes its own users;
// calls made as a user go through callAs and commit, so the checks that follow, read as superuser,
// see the state the functions left.
class TestSchemaTimers : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SqlConnection> m_superuser;
    std::unique_ptr<ScratchOrganisation> m_org;

    // An entry of the plain project, running for `runningFor` seconds when given.
    QString addEntry(const ScratchUser& user, double hours, std::optional<double> runningFor = std::nullopt)
    {
        // timer_started_at is set that many seconds before the present clock time, so 1859 seconds
        // means a timer started 30 minutes and 59 seconds ago, and a negative value puts the start
        // in the future. Without runningFor, $5 is null, the subtraction gives null and the entry
        // is not running. All entries use the plain project, which needs no note.
        const SqlResult inserted = m_superuser->exec(
            QStringLiteral(
                "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
                "timer_started_at) values ($1::uuid, $2, $3, current_date, $4::numeric, "
                "clock_timestamp() - make_interval(secs => $5::float8)) returning id"),
            {user.id(), m_org->plainProjectId, m_org->plainTaskId, QString::number(hours, 'g', 17),
             runningFor ? SqlValue(QString::number(*runningFor)) : SqlValue()});
        if (!inserted.ok)
            qFatal("inserting an entry failed: %s", qPrintable(inserted.describe()));
        return *inserted.value();
    }

    QStringList runningEntriesOf(const ScratchUser& user)
    {
        // Read as superuser, so it shows the committed state without the user's row rules; ordered
        // by id so it can be compared with a list.
        const SqlResult running = m_superuser->exec(
            QStringLiteral(
                "select id from public.\"TimeEntry\" where \"userId\" = $1::uuid and timer_started_at is "
                "not null order by id"),
            {user.id()});
        QStringList ids;
        for (const auto& row : running.rows)
            ids.append(*row.first());
        return ids;
    }

    // Runs one statement as the user in a transaction of its own and commits it.
    SqlResult callAs(const ScratchUser& user, const QString& sql, const QList<SqlValue>& params = {})
    {
        // Committing on success lets the superuser checks see the change; rolling back on failure
        // takes the connection out of the aborted transaction so later statements can run.
        const SqlResult begun = m_superuser->beginAs(user.id());
        if (!begun.ok)
            return begun;
        const SqlResult result = m_superuser->exec(sql, params);
        m_superuser->exec(result.ok ? QStringLiteral("commit") : QStringLiteral("rollback"));
        return result;
    }

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_STANDIN(m_superuser);
        m_org = std::make_unique<ScratchOrganisation>(*m_superuser);
    }

    void cleanupTestCase() { m_org.reset(); }

    void startStopsTheOtherRunningTimer_data()
    {
        QTest::addColumn<bool>("newEntry");
        QTest::newRow("start_timer") << false;
        QTest::newRow("start_new_timer") << true;
    }

    // The running entry has 1.5 hours and has run for 1859 seconds, which is 30 whole minutes, so
    // stopping it gives 1.5 + 0.5 = 2.0. The started entry is the idle one for start_timer and a
    // new one for start_new_timer.
    void startStopsTheOtherRunningTimer()
    {
        QFETCH(bool, newEntry);
        ScratchUser user(*m_superuser, QStringLiteral("starter"));
        // 1.5 hours, running for 30 minutes and 59 seconds: 30 whole minutes count.
        const QString running = addEntry(user, 1.5, 30 * 60 + 59);
        const QString idle = addEntry(user, 2);

        const StartCall start = startCall(newEntry, idle, m_org->plainProjectId, m_org->plainTaskId);
        const SqlResult result = callAs(user, start.sql, start.params);
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const QJsonArray rows = rowsOf(result);
        // One row for the stopped entry and one for the started entry.
        QCOMPARE(rows.size(), 2);

        const QJsonObject stopped = rowWithId(rows, running);
        QCOMPARE(stopped.value(QStringLiteral("hours")).toDouble(), 2.0);
        QVERIFY(stopped.value(QStringLiteral("timer_started_at")).isNull());

        // Exactly one returned row may still have a start time, and it is the started entry.
        QJsonObject started;
        for (const QJsonValue& row : rows) {
            if (!row.toObject().value(QStringLiteral("timer_started_at")).isNull()) {
                QVERIFY2(started.isEmpty(), "more than one returned row runs");
                started = row.toObject();
            }
        }
        QVERIFY(!started.isEmpty());
        // Every column of the entry comes back.
        for (const char* column : {"id", "userId", "projectId", "taskId", "date", "hours", "description",
                                   "isBillable", "createdAt", "timer_started_at"})
            QVERIFY2(started.contains(QLatin1String(column)), column);
        QCOMPARE(started.value(QStringLiteral("userId")).toString(), user.id());
        // The start time must be a timestamp in ISO form, which fromString only accepts when
        // valid.
        QVERIFY(QDateTime::fromString(started.value(QStringLiteral("timer_started_at")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());

        // After the call the user has exactly one running entry, the one just started.
        QCOMPARE(runningEntriesOf(user), QStringList{started.value(QStringLiteral("id")).toString()});
    }

    void startNewTimerCreatesTheEntry()
    {
        ScratchUser user(*m_superuser, QStringLiteral("new-timer"));
        // A fixed date and a null note show that both arguments land in the new row as given; the
        // entry begins with 0 hours.
        const SqlResult result =
            callAs(user, QStringLiteral("select public.start_new_timer($1, $2, '2026-03-02', null)"),
                   {m_org->plainProjectId, m_org->plainTaskId});
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const QJsonArray rows = rowsOf(result);
        QCOMPARE(rows.size(), 1);
        const QJsonObject entry = rows.first().toObject();
        QCOMPARE(entry.value(QStringLiteral("projectId")).toString(), m_org->plainProjectId);
        QCOMPARE(entry.value(QStringLiteral("taskId")).toString(), m_org->plainTaskId);
        QCOMPARE(entry.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(entry.value(QStringLiteral("hours")).toDouble(), 0.0);
        QVERIFY(entry.value(QStringLiteral("description")).isNull());
        QCOMPARE(runningEntriesOf(user), QStringList{entry.value(QStringLiteral("id")).toString()});
    }

    // The running entry has run for 5 minutes; starting it again must keep its start time and
    // return only it, with nothing else to stop.
    void startingTheRunningTimerAgainKeepsItsStart()
    {
        ScratchUser user(*m_superuser, QStringLiteral("restart"));
        const QString running = addEntry(user, 1, 5 * 60);
        const SqlResult before = m_superuser->exec(
            QStringLiteral("select timer_started_at from public.\"TimeEntry\" where id = $1"), {running});
        const SqlResult result = callAs(user, QStringLiteral("select public.start_timer($1)"), {running});
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const SqlResult after = m_superuser->exec(
            QStringLiteral("select timer_started_at from public.\"TimeEntry\" where id = $1"), {running});
        QCOMPARE(after.value(), before.value());
        QCOMPARE(rowsOf(result).size(), 1);
    }

    // Trace of each row: 59 seconds from 0 is 0 whole minutes, so the entry is deleted; 20 minutes
    // 30 seconds adds 20 minutes; 60.5 seconds from 0 gives 1 minute; 0.999 hours is 59.94
    // minutes, rounded to 60, so 1.0; 199 hours plus 3 hours stops at 200; a start 120 seconds
    // ahead adds nothing.
    void stopAddsElapsedWholeMinutes_data()
    {
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("runningFor"); // seconds
        QTest::addColumn<double>("expectedHours");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("under a minute from 0 deletes the entry") << 0.0 << 59.0 << 0.0 << true;
        QTest::newRow("whole minutes are added") << 1.25 << 20 * 60 + 30.0 << 1.25 + 20 / 60.0 << false;
        QTest::newRow("one minute from 0 is kept") << 0.0 << 60.5 << 1 / 60.0 << false;
        QTest::newRow("stored hours count in whole minutes") << 0.999 << 0.0 << 1.0 << false;
        QTest::newRow("a forgotten timer stops at 200 hours") << 199.0 << 3 * 3600.0 << 200.0 << false;
        QTest::newRow("a start ahead of the clock adds nothing") << 2.0 << -120.0 << 2.0 << false;
    }

    // Hours are compared in whole minutes through lround(hours * 60), so 1.25 + 20/60 and what the
    // table stores need not match as doubles.
    void stopAddsElapsedWholeMinutes()
    {
        QFETCH(double, hours);
        QFETCH(double, runningFor);
        QFETCH(double, expectedHours);
        QFETCH(bool, deleted);
        ScratchUser user(*m_superuser, QStringLiteral("stopper"));
        const QString running = addEntry(user, hours, runningFor);

        const SqlResult result = callAs(user, QStringLiteral("select public.stop_timer()"));
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const QJsonArray rows = rowsOf(result);
        QCOMPARE(rows.size(), 1);
        const QJsonObject stopped = rows.first().toObject();
        QCOMPARE(stopped.value(QStringLiteral("id")).toString(), running);
        QVERIFY(stopped.value(QStringLiteral("timer_started_at")).isNull());
        QCOMPARE(std::lround(stopped.value(QStringLiteral("hours")).toDouble() * 60),
                 std::lround(expectedHours * 60));

        const SqlResult stored = m_superuser->exec(
            QStringLiteral("select hours from public.\"TimeEntry\" where id = $1"), {running});
        // A deleted entry leaves no row behind, though stop_timer still returned it above with its
        // hours and no start time.
        QCOMPARE(stored.rows.isEmpty(), deleted);
        if (!deleted)
            QCOMPARE(std::lround(stored.value()->toDouble() * 60), std::lround(expectedHours * 60));
        QVERIFY(runningEntriesOf(user).isEmpty());
    }

    // The user has a stopped entry only, so stop_timer has nothing to stop and returns an empty
    // array.
    void stopWithoutARunningTimerChangesNothing()
    {
        ScratchUser user(*m_superuser, QStringLiteral("idle"));
        addEntry(user, 1);
        const SqlResult result = callAs(user, QStringLiteral("select public.stop_timer()"));
        QVERIFY2(result.ok, qPrintable(result.describe()));
        QCOMPARE(rowsOf(result).size(), 0);
    }

    // The entry has 1 hour and has run 620 seconds, 10 whole minutes and 20 seconds; setting 2.5
    // hours must leave exactly those.
    void setRunningHoursReanchorsTheTimer()
    {
        ScratchUser user(*m_superuser, QStringLiteral("reanchor"));
        // 1 hour, running for 10 minutes and 20 seconds.
        const QString running = addEntry(user, 1, 10 * 60 + 20);
        const SqlResult result =
            callAs(user, QStringLiteral("select public.set_running_hours($1, 2.5)"), {running});
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const QJsonArray rows = rowsOf(result);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value(QStringLiteral("hours")).toDouble(), 2.5);
        QVERIFY(!rows.first().toObject().value(QStringLiteral("timer_started_at")).isNull());

        // The running total is 2.5 hours now, and the seconds already counted into the current minute
        // stay counted: the timer started about 20 seconds ago.
        const SqlResult anchored = m_superuser->exec(
            QStringLiteral(
                "select round(hours * 60) + floor(extract(epoch from clock_timestamp() - "
                "timer_started_at) / 60), extract(epoch from clock_timestamp() - timer_started_at) "
                "from public.\"TimeEntry\" where id = $1"),
            {running});
        QVERIFY2(anchored.ok, qPrintable(anchored.describe()));
        QCOMPARE(anchored.rows.first().at(0)->toInt(), 150);
        const double secondsSinceStart = anchored.rows.first().at(1)->toDouble();
        QVERIFY2(secondsSinceStart >= 19.5 && secondsSinceStart < 30,
                 qPrintable(QString::number(secondsSinceStart)));
    }

    // The null row is a null QString, which the test turns into SQL null.
    void setRunningHoursRefusesHoursOutOfBounds_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("above 200") << QStringLiteral("200.01");
        QTest::newRow("null") << QString();
    }

    void setRunningHoursRefusesHoursOutOfBounds()
    {
        QFETCH(QString, hours);
        ScratchUser user(*m_superuser, QStringLiteral("bounds"));
        const QString running = addEntry(user, 1, 60);
        // Each refusal must be 23514, the check-violation state, and not the note message, as the
        // plain project needs no note.
        const SqlResult result =
            callAs(user, QStringLiteral("select public.set_running_hours($1, $2::numeric)"),
                   {running, hours.isNull() ? SqlValue() : SqlValue(hours)});
        QCOMPARE(result.sqlState, QStringLiteral("23514"));
        QVERIFY(!result.message.contains(QStringLiteral("requires a note")));
    }

    // The entry is not running: set_running_hours still sets its hours to 3 but starts no timer.
    void setRunningHoursOfAStoppedEntrySetsItsHours()
    {
        ScratchUser user(*m_superuser, QStringLiteral("stopped-meanwhile"));
        const QString entry = addEntry(user, 1);
        const SqlResult result =
            callAs(user, QStringLiteral("select public.set_running_hours($1, 3)"), {entry});
        QVERIFY2(result.ok, qPrintable(result.describe()));
        const QJsonObject row = rowsOf(result).first().toObject();
        QCOMPARE(row.value(QStringLiteral("hours")).toDouble(), 3.0);
        QVERIFY(row.value(QStringLiteral("timer_started_at")).isNull());
        QVERIFY(runningEntriesOf(user).isEmpty());
    }

    // On another user's entry, start_timer and set_running_hours raise P0001, PostgreSQL's state
    // for a plain raised exception; stop_timer naming the owner's id is refused with 42501,
    // insufficient privilege.
    void anotherUsersTimerIsOutOfReach_data()
    {
        QTest::addColumn<QString>("call"); // $1 is the owner's entry, or the owner when namesOwner
        QTest::addColumn<bool>("namesOwner");
        QTest::addColumn<QString>("sqlState");
        QTest::newRow("start_timer") << QStringLiteral("select public.start_timer($1)") << false
                                     << QStringLiteral("P0001");
        QTest::newRow("set_running_hours")
            << QStringLiteral("select public.set_running_hours($1, 1)") << false << QStringLiteral("P0001");
        QTest::newRow("stop_timer naming them")
            << QStringLiteral("select public.stop_timer($1::uuid)") << true << QStringLiteral("42501");
    }

    // The owner's entry has run for 90 seconds; its hours and start time, read as superuser before
    // and after, must be the same.
    void anotherUsersTimerIsOutOfReach()
    {
        QFETCH(QString, call);
        QFETCH(bool, namesOwner);
        QFETCH(QString, sqlState);
        ScratchUser owner(*m_superuser, QStringLiteral("owner"));
        ScratchUser intruder(*m_superuser, QStringLiteral("intruder"));
        const QString running = addEntry(owner, 1, 90);
        const SqlResult before = m_superuser->exec(
            QStringLiteral("select hours, timer_started_at from public.\"TimeEntry\" where id = $1"),
            {running});

        // $1 is the owner's id for stop_timer and the owner's running entry for the other two
        // calls.
        const SqlResult result = callAs(intruder, call, {namesOwner ? owner.id() : running});
        QCOMPARE(result.sqlState, sqlState);

        // The intruder's own stop does not touch it either.
        QVERIFY(callAs(intruder, QStringLiteral("select public.stop_timer()")).ok);
        const SqlResult after = m_superuser->exec(
            QStringLiteral("select hours, timer_started_at from public.\"TimeEntry\" where id = $1"),
            {running});
        QCOMPARE(after.rows, before.rows);
    }

    void anonymousCallersCannotCallTimerFunctions()
    {
        // An empty userId begins the transaction as an anonymous caller; the call must be refused
        // with 42501 rather than run and do nothing.
        QVERIFY(m_superuser->beginAs(QString()).ok);
        const SqlResult result = m_superuser->exec(QStringLiteral("select public.stop_timer()"));
        m_superuser->exec(QStringLiteral("rollback"));
        QCOMPARE(result.sqlState, QStringLiteral("42501"));
    }

    // Two connections of one user start timers at the same moment. The first holds its transaction open
    // after starting, so the second is forced to overlap with it; it must wait, then stop the first.
    void concurrentStartsLeaveOneRunningTimer_data()
    {
        QTest::addColumn<bool>("newEntry");
        QTest::newRow("start_timer") << false;
        QTest::newRow("start_new_timer") << true;
    }

    // Both entries are committed and idle. A and B are extra connections of their own, so the
    // superuser connection stays free to watch them. For start_timer, A starts the first entry and
    // B the second; for start_new_timer each makes a new one.
    void concurrentStartsLeaveOneRunningTimer()
    {
        QFETCH(bool, newEntry);
        ScratchUser user(*m_superuser, QStringLiteral("racer"));
        const QString first = addEntry(user, 1);
        const QString second = addEntry(user, 2);
        QString error;
        const auto connectionA = SqlConnection::open(standInConninfo(), &error);
        const auto connectionB = SqlConnection::open(standInConninfo(), &error);
        QVERIFY2(connectionA && connectionB, qPrintable(error));

        QVERIFY(connectionA->beginAs(user.id()).ok);
        const StartCall startA = startCall(newEntry, first, m_org->plainProjectId, m_org->plainTaskId);
        const StartCall startB = startCall(newEntry, second, m_org->plainProjectId, m_org->plainTaskId);
        // A's transaction stays open after its start, so whatever A holds on the user's timers is
        // not released until the commit below.
        const SqlResult startedA = connectionA->exec(startA.sql, startA.params);
        QVERIFY2(startedA.ok, qPrintable(startedA.describe()));

        QVERIFY(connectionB->beginAs(user.id()).ok);
        QVERIFY(connectionB->send(startB.sql, startB.params));

        // B must be waiting on A before A commits.
        QElapsedTimer waited;
        waited.start();
        bool blocked = false;
        // Polls pg_stat_activity every 5 ms for up to 10 seconds, until B's backend reports that
        // it waits on a lock.
        while (!blocked && waited.elapsed() < 10000) {
            const SqlResult state = m_superuser->exec(
                QStringLiteral("select wait_event_type from pg_stat_activity where pid = $1"),
                {QString::number(connectionB->backendPid())});
            // A null wait_event_type comes back as nullopt, which never equals "Lock".
            blocked = state.value() == SqlValue(QStringLiteral("Lock"));
            if (!blocked)
                QThread::msleep(5);
        }
        QVERIFY2(blocked, "the second start did not wait for the first");

        // Committing A releases B, whose start must now see A's running timer and stop it.
        QVERIFY(connectionA->exec(QStringLiteral("commit")).ok);
        const SqlResult startedB = connectionB->finish();
        QVERIFY2(startedB.ok, qPrintable(startedB.describe()));
        QVERIFY(connectionB->exec(QStringLiteral("commit")).ok);

        // The code takes the last row of each result as the entry that call started.
        const QString runningA = rowsOf(startedA).last().toObject().value(QStringLiteral("id")).toString();
        const QJsonArray rowsB = rowsOf(startedB);
        const QString runningB = rowsB.last().toObject().value(QStringLiteral("id")).toString();
        QVERIFY(runningA != runningB);
        // B reports A's timer as stopped (deleted when it held 0 minutes), and only B's runs.
        const QJsonObject stoppedA = rowWithId(rowsB, runningA);
        QVERIFY(!stoppedA.isEmpty());
        QVERIFY(stoppedA.value(QStringLiteral("timer_started_at")).isNull());
        QCOMPARE(runningEntriesOf(user), QStringList{runningB});
    }
};

// The tests need no GUI, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestSchemaTimers)
#include "test_devstack_schema_timers.moc"
