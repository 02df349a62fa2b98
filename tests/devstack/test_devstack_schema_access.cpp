// The tables' rules against the stand-in's database: the bounds of hours, the note rule, exact whole
// minutes, and who may read and write which rows.

#include "tests/devstack/schema_test_db.h"

#include <QTest>

#include <cmath>

using namespace velmora::testing;

// All test functions share one superuser connection and one scratch organisation; each function
// makes its own ScratchUser, so entries from one case never meet another's. Statements meant to
// run as a user go through tryAs and are rolled back, while entries made with addEntry are
// committed as superuser and removed with their user.
class TestSchemaAccess : public QObject {
    Q_OBJECT

private:
    // Opened in initTestCase. It serves both as the superuser and, inside a beginAs transaction,
    // as the signed-in or anonymous caller, so every statement here runs one after another on this
    // connection.
    std::unique_ptr<SqlConnection> m_superuser;
    // Reset in cleanupTestCase while the connection it refers to is still open; each ScratchUser
    // made in the test functions is already gone by then, as its entries point at the
    // organisation.
    std::unique_ptr<ScratchOrganisation> m_org;

    // Inserts as superuser outside any user transaction, so the row commits at once and is not
    // subject to the user's row rules. Hours are written with 17 significant digits, enough to
    // carry a double exactly, so 1 becomes "1" and 1/60 keeps all its digits. qFatal stops the
    // whole run, since a QVERIFY cannot return from a function with a value.
    QString addEntry(const ScratchUser& user, const QString& projectId, const QString& taskId, double hours,
                     const SqlValue& description = std::nullopt)
    {
        const SqlResult inserted = m_superuser->exec(
            QStringLiteral(
                "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
                "description) values ($1::uuid, $2, $3, current_date, $4::numeric, $5) returning id"),
            {user.id(), projectId, taskId, QString::number(hours, 'g', 17), description});
        if (!inserted.ok)
            qFatal("inserting an entry failed: %s", qPrintable(inserted.describe()));
        // A successful insert with "returning id" gives one row, so value() holds the new id here.
        return *inserted.value();
    }

    // Runs one statement as the user (anonymous when userId is empty) and rolls it back.
    SqlResult tryAs(const QString& userId, const QString& sql, const QList<SqlValue>& params = {})
    {
        // When the role switch fails, its error is what the test sees; the statement itself never
        // runs.
        const SqlResult begun = m_superuser->beginAs(userId);
        if (!begun.ok)
            return begun;
        const SqlResult result = m_superuser->exec(sql, params);
        // Rolling back whatever the outcome leaves the shared connection out of any transaction,
        // both after a refused statement (which aborts it) and after an accepted one, whose rows
        // must not stay. The result was taken before, so the rollback does not alter it.
        m_superuser->exec(QStringLiteral("rollback"));
        return result;
    }

    // Takes the first column of each row as text and shows SQL null as "<null>", so a null id
    // still shows up in a failed comparison.
    QStringList column(const SqlResult& result)
    {
        QStringList values;
        for (const auto& row : result.rows)
            values.append(row.first().value_or(QStringLiteral("<null>")));
        return values;
    }

private slots:
    // Without a database the macro skips or fails here and returns, so m_org is never made and no
    // test function runs.
    void initTestCase()
    {
        VELMORA_REQUIRE_STANDIN(m_superuser);
        m_org = std::make_unique<ScratchOrganisation>(*m_superuser);
    }

    void cleanupTestCase() { m_org.reset(); }

    // The accepted range is above 0 and up to 200 inclusive: 200 passes while 200.0001 fails. One
    // minute is written as the app writes it, 1/60 as "0.016666666666666666", and must pass though
    // it is not an exact decimal.
    void hoursMustLieAboveZeroAndUpTo200_data()
    {
        QTest::addColumn<bool>("update"); // else insert
        QTest::addColumn<QString>("hours");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("insert 0") << false << QStringLiteral("0") << false;
        QTest::newRow("insert negative") << false << QStringLiteral("-0.5") << false;
        QTest::newRow("insert 201") << false << QStringLiteral("201") << false;
        QTest::newRow("insert just above 200") << false << QStringLiteral("200.0001") << false;
        QTest::newRow("insert 200") << false << QStringLiteral("200") << true;
        QTest::newRow("insert one minute") << false << QString::number(1 / 60.0, 'g', 17) << true;
        QTest::newRow("update to 0") << true << QStringLiteral("0") << false;
        QTest::newRow("update to 201") << true << QStringLiteral("201") << false;
        QTest::newRow("update to 7.5") << true << QStringLiteral("7.5") << true;
    }

    // Each row gets a new user with a committed 1-hour entry on the plain project; the update form
    // changes that entry, the insert form adds a second one. A refusal must be 23514, the
    // check-violation state, and must not carry the note message, since the plain project needs no
    // note and only the bound can be what refused it.
    void hoursMustLieAboveZeroAndUpTo200()
    {
        QFETCH(bool, update);
        QFETCH(QString, hours);
        QFETCH(bool, accepted);
        ScratchUser user(*m_superuser, QStringLiteral("bounds"));
        const QString entry = addEntry(user, m_org->plainProjectId, m_org->plainTaskId, 1);
        const SqlResult result =
            update
                ? tryAs(user.id(),
                        QStringLiteral("update public.\"TimeEntry\" set hours = $2::numeric where id = $1"),
                        {entry, hours})
                : tryAs(user.id(),
                        QStringLiteral(
                            "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", "
                            "date, hours) values ($1::uuid, $2, $3, current_date, $4::numeric)"),
                        {user.id(), m_org->plainProjectId, m_org->plainTaskId, hours});
        if (accepted) {
            QVERIFY2(result.ok, qPrintable(result.describe()));
        } else {
            QCOMPARE(result.sqlState, QStringLiteral("23514"));
            QVERIFY2(!result.message.contains(QStringLiteral("requires a note")), qPrintable(result.message));
        }
    }

    // On a project that requires notes, no note, an empty one and one of whitespace only are all
    // refused alike; only text with something visible passes.
    void entriesOfANoteProjectNeedANote_data()
    {
        QTest::addColumn<bool>("noteProject");
        QTest::addColumn<SqlValue>("description");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no note") << true << SqlValue() << false;
        QTest::newRow("empty note") << true << SqlValue(QString()) << false;
        QTest::newRow("blank note") << true << SqlValue(QStringLiteral(" \t\n ")) << false;
        QTest::newRow("a note") << true << SqlValue(QStringLiteral("Site visit")) << true;
        QTest::newRow("no note where none is required") << false << SqlValue() << true;
    }

    void entriesOfANoteProjectNeedANote()
    {
        QFETCH(bool, noteProject);
        QFETCH(SqlValue, description);
        QFETCH(bool, accepted);
        ScratchUser user(*m_superuser, QStringLiteral("notes"));
        // The description goes as $4: nullopt is sent as SQL null and QString() as an empty
        // string, so the rows "no note" and "empty note" reach the table as different values.
        const SqlResult result =
            tryAs(user.id(),
                  QStringLiteral(
                      "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
                      "description) values ($1::uuid, $2, $3, current_date, 1, $4)"),
                  {user.id(), noteProject ? m_org->noteProjectId : m_org->plainProjectId,
                   noteProject ? m_org->noteTaskId : m_org->plainTaskId, description});
        if (accepted) {
            QVERIFY2(result.ok, qPrintable(result.describe()));
        } else {
            QCOMPARE(result.sqlState, QStringLiteral("23514"));
            QVERIFY2(result.message.contains(QStringLiteral("requires a note")), qPrintable(result.message));
        }
    }

    // Clearing the note of an entry on a note project must be refused with the note message.
    void theNoteRuleOnChanges()
    {
        ScratchUser user(*m_superuser, QStringLiteral("note-changes"));
        const QString noted =
            addEntry(user, m_org->noteProjectId, m_org->noteTaskId, 1, QStringLiteral("Audit"));
        const SqlResult removed = tryAs(
            user.id(), QStringLiteral("update public.\"TimeEntry\" set description = null where id = $1"),
            {noted});
        QCOMPARE(removed.sqlState, QStringLiteral("23514"));
        QVERIFY(removed.message.contains(QStringLiteral("requires a note")));

        // An entry from before its project required notes keeps working: its hours and timer can change.
        const QString older = addEntry(user, m_org->plainProjectId, m_org->plainTaskId, 1);
        // This change is made as superuser and committed, so it affects the shared organisation
        // for every later test until it is undone.
        QVERIFY(m_superuser
                    ->exec(QStringLiteral("update public.\"Project\" set require_note = true where id = $1"),
                           {m_org->plainProjectId})
                    .ok);
        // "returning id" shows that the row was really updated and not passed over by a row rule:
        // exactly one row must come back.
        const SqlResult hours = tryAs(
            user.id(), QStringLiteral("update public.\"TimeEntry\" set hours = 2 where id = $1 returning id"),
            {older});
        const SqlResult timer = tryAs(user.id(), QStringLiteral("select public.start_timer($1)"), {older});
        // The flag is reset before the checks below, because a failing QVERIFY returns at once and
        // would leave the plain project requiring notes for the rest of the run.
        QVERIFY(m_superuser
                    ->exec(QStringLiteral("update public.\"Project\" set require_note = false where id = $1"),
                           {m_org->plainProjectId})
                    .ok);
        QVERIFY2(hours.ok && hours.rows.size() == 1, qPrintable(hours.describe()));
        QVERIFY2(timer.ok, qPrintable(timer.describe()));
    }

    // Every whole number of minutes up to the 200-hour bound, written as the app writes hours (the
    // shortest decimal text of minutes / 60 as a double), reads back as the same number of minutes.
    void wholeMinutesRoundTrip()
    {
        // Writes 12000 entries, one for each minute count from 1 to 200 * 60. All of them go in
        // one insert: the hours are joined with commas, split again by unnest, and "with
        // ordinality" numbers them from 1, so n, stored as the description, is the entry's minute
        // count.
        ScratchUser user(*m_superuser, QStringLiteral("minutes"));
        QStringList hours;
        for (int minutes = 1; minutes <= 200 * 60; ++minutes)
            hours.append(QString::number(minutes / 60.0, 'g', 17));
        // beginAs is called directly rather than through tryAs, since the insert and the read must
        // share one transaction as the user.
        QVERIFY(m_superuser->beginAs(user.id()).ok);
        const SqlResult inserted = m_superuser->exec(
            QStringLiteral(
                "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours, "
                "description) select $1::uuid, $2, $3, current_date, h::numeric, n::text from "
                "unnest(string_to_array($4, ',')) with ordinality as t(h, n)"),
            {user.id(), m_org->plainProjectId, m_org->plainTaskId, hours.join(QLatin1Char(','))});
        const SqlResult read = m_superuser->exec(
            QStringLiteral("select description, hours from public.\"TimeEntry\" where \"userId\" = $1::uuid"),
            {user.id()});
        // Rolled back before any check, so the 12000 rows never commit and a failing check cannot
        // leave the transaction open on the shared connection.
        m_superuser->exec(QStringLiteral("rollback"));
        QVERIFY2(inserted.ok, qPrintable(inserted.describe()));
        QCOMPARE(read.rows.size(), 200 * 60);
        for (const auto& row : read.rows) {
            const long minutes = row.at(0)->toLong();
            // Hours are compared in whole minutes: for 1 minute, hours of about 0.016666 times 60
            // round to 1, which must equal the description.
            const long readBack = std::lround(row.at(1)->toDouble() * 60);
            if (readBack != minutes)
                QFAIL(qPrintable(QStringLiteral("%1 minutes read back as %2 (hours %3)")
                                     .arg(minutes)
                                     .arg(readBack)
                                     .arg(*row.at(1))));
        }
    }

    void othersEntriesAreOutOfReach_data()
    {
        // Each statement uses all three parameters, since every row binds the same three; the "=
        // ''" conditions never hold for ids and only keep a parameter in use.
        QTest::addColumn<QString>("statement"); // $1 the owner's entry, $2 the owner, $3 the intruder
        // The three reads and writes of another user's rows must succeed and reach nothing; the
        // two writes that would create or move a row into the owner's name must be refused with
        // 42501, the insufficient-privilege state.
        QTest::addColumn<QString>("sqlState");  // empty: succeeds without touching a row
        QTest::newRow("select")
            << QStringLiteral(
                   "select id from public.\"TimeEntry\" where id = $1 or \"userId\" = $2::uuid or $3 = ''")
            << QString();
        QTest::newRow("update") << QStringLiteral("update public.\"TimeEntry\" set hours = 9 where id = $1 "
                                                  "or \"userId\" = $2::uuid or $3 = '' returning id")
                                << QString();
        QTest::newRow("delete") << QStringLiteral("delete from public.\"TimeEntry\" where id = $1 or "
                                                  "\"userId\" = $2::uuid or $3 = '' returning id")
                                << QString();
        QTest::newRow("insert for them")
            << QStringLiteral(
                   "insert into public.\"TimeEntry\" (\"userId\", \"projectId\", \"taskId\", date, hours) "
                   "select $2::uuid, \"projectId\", \"taskId\", date, 1 from public.\"TimeEntry\" "
                   "where \"userId\" = $3::uuid or $1 = ''")
            << QStringLiteral("42501");
        QTest::newRow("hand own entry to them")
            << QStringLiteral(
                   "update public.\"TimeEntry\" set \"userId\" = $2::uuid where \"userId\" = $3::uuid "
                   "or $1 = ''")
            << QStringLiteral("42501");
    }

    // The intruder has a committed entry of their own, so "insert for them" has a row to copy and
    // "hand own entry to them" has a row to move.
    void othersEntriesAreOutOfReach()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sqlState);
        ScratchUser owner(*m_superuser, QStringLiteral("owner"));
        ScratchUser intruder(*m_superuser, QStringLiteral("intruder"));
        const QString entry = addEntry(owner, m_org->plainProjectId, m_org->plainTaskId, 1);
        addEntry(intruder, m_org->plainProjectId, m_org->plainTaskId, 2);

        const SqlResult result = tryAs(intruder.id(), statement, {entry, owner.id(), intruder.id()});
        QCOMPARE(result.sqlState, sqlState);
        if (sqlState.isEmpty())
            QCOMPARE(result.rows.size(), 0);
        // Read as superuser, this sees the owner's rows whatever the intruder's statement did:
        // exactly the one entry, with its hours still "1", as addEntry wrote 1 as that text.
        const SqlResult kept = m_superuser->exec(
            QStringLiteral("select id, hours from public.\"TimeEntry\" where \"userId\" = $1::uuid"),
            {owner.id()});
        QCOMPARE(kept.rows, (QList<QList<SqlValue>>{{entry, QStringLiteral("1")}}));
    }

    // The other user exists during the query, so seeing only one id shows rows are filtered rather
    // than the table holding a single user.
    void usersSeeTheirOwnRowOnly()
    {
        ScratchUser user(*m_superuser, QStringLiteral("me"));
        ScratchUser other(*m_superuser, QStringLiteral("them"));
        const SqlResult users = tryAs(user.id(), QStringLiteral("select id from public.\"User\""));
        QCOMPARE(column(users), QStringList{user.id()});
    }

    // The lambdas rerun their query on each call, so the second calls see the entry added in
    // between. The expected lists are sorted to match the queries' "order by id".
    void signedInUsersSeeActiveProjectsAndWhatTheirEntriesUse()
    {
        ScratchUser user(*m_superuser, QStringLiteral("reader"));
        const auto projects = [&] {
            return column(
                tryAs(user.id(),
                      QStringLiteral("select id from public.\"Project\" where \"clientId\" = $1 order by id"),
                      {m_org->clientId}));
        };
        const auto tasks = [&] {
            return column(
                tryAs(user.id(),
                      QStringLiteral("select t.id from public.\"Task\" t join public.\"Project\" p on "
                                     "p.id = t.\"projectId\" where p.\"clientId\" = $1 order by t.id"),
                      {m_org->clientId}));
        };
        QStringList active{m_org->noteProjectId, m_org->plainProjectId};
        active.sort();
        QCOMPARE(projects(), active);
        // Inactive tasks of a visible project are there too; the app filters them.
        QStringList activeTasks{m_org->noteTaskId, m_org->plainTaskId, m_org->plainInactiveTaskId};
        activeTasks.sort();
        QCOMPARE(tasks(), activeTasks);
        // The user can read the organisation's client, and at least one row of app_settings.
        QCOMPARE(column(tryAs(user.id(), QStringLiteral("select id from public.\"Client\" where id = $1"),
                              {m_org->clientId})),
                 QStringList{m_org->clientId});
        QVERIFY(
            !tryAs(user.id(), QStringLiteral("select time_format from public.app_settings")).rows.isEmpty());

        // An own entry on the archived project brings that project and its task into view.
        addEntry(user, m_org->archivedProjectId, m_org->archivedTaskId, 1);
        QStringList withArchived = active + QStringList{m_org->archivedProjectId};
        withArchived.sort();
        QCOMPARE(projects(), withArchived);
        QVERIFY(tasks().contains(m_org->archivedTaskId));
    }

    // One data row per table, named after it.
    void anonymousCallersReadNothing_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* table :
             {"\"User\"", "app_settings", "\"Client\"", "\"Project\"", "\"Task\"", "\"TimeEntry\""})
            QTest::newRow(table) << QString::fromLatin1(table);
    }

    void anonymousCallersReadNothing()
    {
        QFETCH(QString, table);
        // An empty userId makes tryAs act as an anonymous caller; each table must refuse the read
        // with 42501 instead of returning no rows.
        const SqlResult result = tryAs(QString(), QStringLiteral("select * from public.%1").arg(table));
        QCOMPARE(result.sqlState, QStringLiteral("42501"));
    }
};

// The tests need no GUI, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestSchemaAccess)
#include "test_devstack_schema_access.moc"
