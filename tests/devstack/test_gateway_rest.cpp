// The stand-in's REST interface over real HTTP and PostgreSQL: the data-access requests (embedding,
// filters, order, writes, single objects, rpc), row-level security per caller, error answers,
// injection attempts and the test-mode faults.
#include "tests/devstack/gateway_test_support.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using namespace velmora::testing;

namespace {

// The part after "!" names the foreign-key constraint each embed goes through, and the part before
// ":" is the key the embedded rows appear under in the answer. An unknown constraint name is
// refused (see errorsCarryCodeAndStatus).
const QString projectColumns =
    QStringLiteral("id,name,color,status,require_note,client:Client!Project_clientId_fkey(id,name,color),"
                   "tasks:Task!Task_projectId_fkey(id,name,isActive,sortOrder)");
// The project list is spliced in with arg(), so each entry carries its project, and that project
// carries its client and tasks: two levels of embedding in one request.
const QString entryColumns =
    QStringLiteral(
        "id,userId,projectId,taskId,date,hours,description,isBillable,createdAt,timer_started_at,"
        "project:Project!TimeEntry_projectId_fkey(%1),task:Task!TimeEntry_projectId_taskId_fkey(id,name)")
        .arg(projectColumns);

// Prefer return=representation makes a write answer with the rows it wrote. The single-object
// Accept demands exactly one such row, which is why a write that matches zero or two rows is
// answered with 406 in the tests below.
const Headers writeHeaders{{"Content-Type", "application/json"},
                           {"Content-Profile", "public"},
                           {"Prefer", "return=representation"},
                           {"Accept", "application/vnd.pgrst.object+json"}};
// Neither representation nor a single object is asked for, so a DELETE answers 204 with an empty
// body and an rpc call answers with a plain array.
const Headers plainWriteHeaders{{"Content-Type", "application/json"}, {"Content-Profile", "public"}};

// Keeps the row order, so a comparison against a list checks the order as well as the members; a
// row without "id" adds an empty string.
QStringList ids(const QJsonArray& rows)
{
    QStringList list;
    for (const auto& row : rows)
        list << row.toObject().value("id").toString();
    return list;
}

QStringList keys(const QJsonObject& object)
{
    // QJsonObject sorts its keys; compare as sets.
    QStringList list = object.keys();
    list.sort();
    return list;
}

// Takes the list by value, so the caller's list is left as it was; used on the expected side
// whenever keys() or an unordered embed is compared.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Every test shares the rows built once in initTestCase. Tests that write either restore what they
// changed or only touch rows they made, because later tests count and order those same fixture
// rows.
class TestGatewayRest : public QObject {
    Q_OBJECT

private:
    // Built when the object is constructed; initTestCase checks it with VELMORA_REQUIRE_STANDIN
    // before the HTTP client or fixture is made from it.
    std::optional<StandinEnvironment> m_environment = standinEnvironment();
    std::unique_ptr<StandinHttp> m_http;
    std::unique_ptr<Fixture> m_fixture;
    // m_project is active with a null color; m_archived has status "archived", so a
    // status=eq.active filter must drop it.
    QString m_ada, m_bob, m_client, m_project, m_archived;
    // m_tasks[0], the sortOrder-3 task, is the task every fixture entry points at.
    QStringList m_tasks; // sortOrder 3, 1, 2, and an inactive one
    // m_adaEarlier and m_adaFirst share a date, with m_adaEarlier created an hour before;
    // m_adaLater is two days after them; m_bobEntry falls on the day between and belongs to the
    // other user.
    QString m_adaFirst, m_adaEarlier, m_adaLater, m_bobEntry;
    // Signed in once after the rows exist; read() and the write calls send its token, so they act
    // as m_ada.
    Session m_adaSession;

    // Works on a copy of the headers and adds the bearer token, so the caller's Headers value is
    // left unchanged.
    Headers as(const Session& session, Headers headers = {}) const
    {
        headers += Headers{{"Authorization", "Bearer " + session.accessToken.toLatin1()}};
        return headers;
    }

    // A GET in the public schema as m_ada; extra headers such as a single-object Accept are kept
    // alongside the profile header.
    HttpAnswer read(const QString& target, Headers headers = {})
    {
        headers += Headers{{"Accept-Profile", "public"}};
        return m_http->send("GET", target, as(m_adaSession, headers));
    }

    // Goes straight through the fixture's SQL connection instead of the gateway, so tests can
    // check what was stored. Gives the first cell of the first row, with a SQL null turned into
    // the text "NULL".
    std::string scalar(const std::string& sql, const velmora::standin::SqlParams& params = {})
    {
        const auto result = m_fixture->sql().exec(sql, params);
        return result.isNull(0, 0) ? std::string("NULL") : result.text(0, 0);
    }

    // createdAt is given explicitly so entries on the same date sort predictably by createdAt.
    // Every entry uses m_project and m_tasks[0], and its description is 'fixture'.
    QString addEntry(const QString& user, const QString& date, const QString& createdAt, const QString& hours)
    {
        const QString id = m_fixture->newId();
        m_fixture->sql().exec("insert into public.\"TimeEntry\" (id, \"userId\", \"projectId\", \"taskId\", "
                              "date, hours, description, "
                              "\"createdAt\") values ($1, $2, $3, $4, $5, $6, 'fixture', $7)",
                              {id.toStdString(), user.toStdString(), m_project.toStdString(),
                               m_tasks[0].toStdString(), date.toStdString(), hours.toStdString(),
                               createdAt.toStdString()});
        return id;
    }

    // Only the column list is encoded, so its colons, "!" and parentheses survive. The extra query
    // is appended as given, so callers encode their own values. For example, select("TimeEntry",
    // "id") yields "/rest/v1/TimeEntry?select=" followed by the encoded "id".
    QString select(const QString& table, const QString& columns, const QString& query = {}) const
    {
        return "/rest/v1/" + table + "?select=" + encoded(columns) +
               (query.isEmpty() ? QString() : "&" + query);
    }

private slots:
    // The order matters: the environment is checked before anything uses it, rows are inserted
    // before the sign-in, and entries come after the project and tasks they reference.
    void initTestCase()
    {
        VELMORA_REQUIRE_STANDIN(m_environment);
        m_http = std::make_unique<StandinHttp>(*m_environment);
        m_fixture = std::make_unique<Fixture>(m_environment->pgConninfo);
        m_ada = m_fixture->createUser("Ada");
        m_bob = m_fixture->createUser("Bob");
        auto& sql = m_fixture->sql();
        m_client = m_fixture->newId();
        // The color stored here is the one projectListEmbedsClientAndTasks expects in the client
        // embed.
        sql.exec(
            "insert into public.\"Client\" (id, name, color) values ($1, 'Gateway Test Client', '#123456')",
            {m_client.toStdString()});
        m_project = m_fixture->newId();
        m_archived = m_fixture->newId();
        // One statement inserts both projects, each bound to the same client parameter $3.
        sql.exec(
            "insert into public.\"Project\" (id, name, color, status, require_note, \"clientId\") values "
            "($1, 'Gateway Test Project', null, 'active', false, $3), "
            "($2, 'Gateway Test Archive', '#00ff00', 'archived', false, $3)",
            {m_project.toStdString(), m_archived.toStdString(), m_client.toStdString()});
        // Each pair is (sortOrder, isActive). The last task is inactive, and ids are appended in
        // this order, so m_tasks[0] has sortOrder 3 and m_tasks[3] is the inactive one.
        const QList<QPair<int, bool>> tasks{{3, true}, {1, true}, {2, true}, {0, false}};
        for (const auto& [order, active] : tasks) {
            const QString id = m_fixture->newId();
            // The boolean and the order are bound as text, e.g. "false" and "0" for the last task,
            // whose name becomes "Task 0".
            sql.exec("insert into public.\"Task\" (id, name, \"isActive\", \"sortOrder\", \"projectId\") "
                     "values ($1, $2, $3, $4, $5)",
                     {id.toStdString(), std::string("Task ").append(std::to_string(order)),
                      active ? "true" : "false", std::to_string(order), m_project.toStdString()});
            m_tasks << id;
        }
        // m_adaFirst is inserted first but created an hour after m_adaEarlier, so ordering by
        // createdAt, not by insertion, puts m_adaEarlier ahead.
        m_adaFirst = addEntry(m_ada, "2031-03-03", "2031-03-03T10:00:00Z", "1.5");
        m_adaEarlier = addEntry(m_ada, "2031-03-03", "2031-03-03T09:00:00Z", "0.25");
        m_adaLater = addEntry(m_ada, "2031-03-05", "2031-03-05T08:00:00Z", "2");
        m_bobEntry = addEntry(m_bob, "2031-03-04", "2031-03-04T08:00:00Z", "3");
        m_adaSession = signIn(*m_http, m_ada);
        QVERIFY(!m_adaSession.accessToken.isEmpty());
    }

    // Returns early when initTestCase stopped before the fixture was built. Rows are deleted
    // children first (entries, then tasks, projects and client), so no row goes while a foreign
    // key named in the select lists still points at it.
    void cleanupTestCase()
    {
        if (!m_fixture)
            return;
        auto& sql = m_fixture->sql();
        sql.exec("delete from public.\"TimeEntry\" where \"projectId\" = $1", {m_project.toStdString()});
        sql.exec("delete from public.\"Task\" where \"projectId\" = $1", {m_project.toStdString()});
        sql.exec("delete from public.\"Project\" where \"clientId\" = $1", {m_client.toStdString()});
        sql.exec("delete from public.\"Client\" where id = $1", {m_client.toStdString()});
        m_fixture.reset();
    }

    // Filters on both the id and the active status, so exactly the one fixture project may come
    // back.
    void projectListEmbedsClientAndTasks()
    {
        const HttpAnswer answer = read(
            select("Project", projectColumns, "id=eq." + m_project + "&status=eq.active&order=name.asc"));
        QCOMPARE(answer.status, 200);
        const QJsonArray rows = answer.array();
        QCOMPARE(rows.size(), 1);
        const QJsonObject project = rows[0].toObject();
        // Exactly the selected keys, with the embeds under their aliases "client" and "tasks"; an
        // extra or missing column fails the comparison.
        QCOMPARE(keys(project), sorted({"id", "name", "color", "status", "require_note", "client", "tasks"}));
        // A null color must arrive as JSON null, not as an empty string.
        QVERIFY(project.value("color").isNull());
        // The fallback is true, so a missing or non-boolean require_note also fails.
        QCOMPARE(project.value("require_note").toBool(true), false);
        const QJsonObject client = project.value("client").toObject();
        QCOMPARE(keys(client), sorted({"id", "name", "color"}));
        QCOMPARE(client.value("id").toString(), m_client);
        QCOMPARE(client.value("color").toString(), QStringLiteral("#123456"));
        const QJsonArray tasks = project.value("tasks").toArray();
        // The embed has no order of its own, so ids are compared as sorted lists. The inactive
        // task must be present too, since the embed applies no isActive filter.
        QCOMPARE(sorted(ids(tasks)), sorted(m_tasks));
        for (const auto& task : tasks)
            QCOMPARE(keys(task.toObject()), sorted({"id", "name", "isActive", "sortOrder"}));

        // The archived project matches the id but not the status, so the answer is an empty array.
        QCOMPARE(read(select("Project", projectColumns, "id=eq." + m_archived + "&status=eq.active"))
                     .array()
                     .size(),
                 0);
    }

    void entryListEmbedsProjectAndTask()
    {
        // Two date keys form a range holding all three m_ada entries. The userId filter keeps
        // m_bobEntry out, and ordering by date then createdAt gives m_adaEarlier, m_adaFirst,
        // m_adaLater.
        const HttpAnswer answer = read(select(
            "TimeEntry", entryColumns,
            "userId=eq." + m_ada + "&date=gte.2031-03-02&date=lte.2031-03-08&order=date.asc,createdAt.asc"));
        QCOMPARE(answer.status, 200);
        const QJsonArray rows = answer.array();
        QCOMPARE(ids(rows), QStringList({m_adaEarlier, m_adaFirst, m_adaLater}));
        // rows[1] is m_adaFirst, the 1.5-hour entry.
        const QJsonObject entry = rows[1].toObject();
        QCOMPARE(keys(entry), sorted({"id", "userId", "projectId", "taskId", "date", "hours", "description",
                                      "isBillable", "createdAt", "timer_started_at", "project", "task"}));
        QCOMPARE(entry.value("date").toString(), QStringLiteral("2031-03-03"));
        // hours must be a JSON number, not a numeric string.
        QVERIFY(entry.value("hours").isDouble());
        QCOMPARE(entry.value("hours").toDouble(), 1.5);
        QVERIFY(entry.value("timer_started_at").isNull());
        const QJsonObject project = entry.value("project").toObject();
        QCOMPARE(project.value("id").toString(), m_project);
        QCOMPARE(project.value("client").toObject().value("id").toString(), m_client);
        // The tasks of the project nested inside the entry come through as well, so the inner
        // embed is applied at the second level too.
        QCOMPARE(project.value("tasks").toArray().size(), m_tasks.size());
        const QJsonObject task = entry.value("task").toObject();
        QCOMPARE(keys(task), sorted({"id", "name"}));
        QCOMPARE(task.value("id").toString(), m_tasks[0]);
    }

    void filtersAndOrder_data()
    {
        QTest::addColumn<QString>("query");
        // Names stand for the fixture entries; filtersAndOrder maps them to ids. For "lte", the
        // cutoff is m_bobEntry's date, which leaves only the two same-day m_ada entries once the
        // userId filter drops m_bobEntry.
        QTest::addColumn<QStringList>("expected"); // names of the fixture entries, in order
        QTest::newRow("eq, order asc")
            << "date=eq.2031-03-03&order=createdAt.asc" << QStringList{"earlier", "first"};
        QTest::newRow("order desc") << "date=eq.2031-03-03&order=createdAt.desc"
                                    << QStringList{"first", "earlier"};
        // Only m_adaLater is on or after that date, so one row needs no order.
        QTest::newRow("gte") << "date=gte.2031-03-04" << QStringList{"later"};
        QTest::newRow("lte") << "date=lte.2031-03-04&order=createdAt.asc" << QStringList{"earlier", "first"};
        // Both date conditions apply together. date.desc puts m_adaLater first, and the same-day
        // pair is then ordered by createdAt asc: earlier before first.
        QTest::newRow("range, two keys")
            << "date=gte.2031-03-03&date=lte.2031-03-05&order=date.desc,createdAt.asc"
            << QStringList{"later", "earlier", "first"};
        // A lower bound after the upper bound matches nothing, and the answer is still 200 with an
        // empty array.
        QTest::newRow("nothing in range") << "date=gte.2031-03-06&date=lte.2031-03-01" << QStringList{};
    }

    void filtersAndOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // An unknown name would map to an empty string and so never match a real id.
        const QMap<QString, QString> byName{
            {"first", m_adaFirst}, {"earlier", m_adaEarlier}, {"later", m_adaLater}};
        QStringList expectedIds;
        for (const QString& name : expected)
            expectedIds << byName.value(name);
        // Every row's query is narrowed to m_ada, so entries of the other user or of other tests
        // cannot mix into the expected order.
        const HttpAnswer answer = read(select("TimeEntry", "id", "userId=eq." + m_ada + "&" + query));
        QCOMPARE(answer.status, 200);
        QCOMPARE(ids(answer.array()), expectedIds);
    }

    void anotherUsersRowsAreNeverReturnedOrChanged()
    {
        // Row security hides m_bob's entry whether it is asked for by user or by id.
        QCOMPARE(read(select("TimeEntry", "id", "userId=eq." + m_bob)).array().size(), 0);
        QCOMPARE(read(select("TimeEntry", "id", "id=eq." + m_bobEntry)).array().size(), 0);

        // The filter matches no row visible to m_ada, and the single-object Accept turns zero
        // updated rows into 406.
        const HttpAnswer patch =
            m_http->send("PATCH", "/rest/v1/TimeEntry?id=eq." + m_bobEntry + "&select=id",
                         as(m_adaSession, writeHeaders), R"({"hours":9})");
        QCOMPARE(patch.status, 406);
        // DELETE answers 204 whether or not anything matched, so only the direct SQL check below
        // shows the row survived.
        const HttpAnswer remove = m_http->send("DELETE", "/rest/v1/TimeEntry?id=eq." + m_bobEntry,
                                               as(m_adaSession, plainWriteHeaders));
        QCOMPARE(remove.status, 204);
        // The float8 cast makes the stored 3 print as "3".
        QCOMPARE(scalar("select hours::float8::text from public.\"TimeEntry\" where id = $1",
                        {m_bobEntry.toStdString()}),
                 std::string("3"));

        // m_ada tries to create an entry owned by m_bob; the insert is refused with 403 and the
        // expected code, and m_bob still has exactly one entry.
        const QByteArray foreign = QJsonDocument(QJsonObject{{"userId", m_bob},
                                                             {"projectId", m_project},
                                                             {"taskId", m_tasks[0]},
                                                             {"date", "2031-03-04"},
                                                             {"hours", 1}})
                                       .toJson(QJsonDocument::Compact);
        const HttpAnswer insert =
            m_http->send("POST", "/rest/v1/TimeEntry?select=id", as(m_adaSession, writeHeaders), foreign);
        QCOMPARE(insert.status, 403);
        QCOMPARE(insert.object().value("code").toString(), QStringLiteral("42501"));
        QCOMPARE(scalar("select count(*) from public.\"TimeEntry\" where \"userId\" = $1::uuid",
                        {m_bob.toStdString()}),
                 std::string("1"));

        // Without a session (the publishable key as the bearer) no entry of anybody is readable.
        const HttpAnswer anonymous =
            m_http->send("GET", select("TimeEntry", "id", "id=eq." + m_adaFirst),
                         {{"Authorization", "Bearer " + m_environment->key}, {"Accept-Profile", "public"}});
        // Either answer keeps the row out of reach: 200 must carry no rows, 401 must carry the
        // expected code. The body is printed if the status is anything else.
        QVERIFY2(anonymous.status == 200 || anonymous.status == 401, anonymous.body.constData());
        if (anonymous.status == 200)
            QCOMPARE(anonymous.array().size(), 0);
        else
            QCOMPARE(anonymous.object().value("code").toString(), QStringLiteral("42501"));
    }

    // Creates, updates, annotates, clears and deletes one new m_ada entry, so the fixture rows end
    // as they began.
    void insertUpdateDeleteWithRepresentation()
    {
        const QByteArray body = QJsonDocument(QJsonObject{{"userId", m_ada},
                                                          {"projectId", m_project},
                                                          {"taskId", m_tasks[1]},
                                                          {"date", "2031-03-06"},
                                                          {"hours", 0.5}})
                                    .toJson(QJsonDocument::Compact);
        // The select list on a POST makes the created row come back with its embeds, as one object
        // because of writeHeaders.
        const HttpAnswer created =
            m_http->send("POST", select("TimeEntry", entryColumns), as(m_adaSession, writeHeaders), body);
        QCOMPARE(created.status, 201);
        QVERIFY(created.header("Content-Type").value_or("").startsWith("application/vnd.pgrst.object+json"));
        const QJsonObject entry = created.object();
        const QString id = entry.value("id").toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(entry.value("hours").toDouble(), 0.5);
        // A column left out of the body comes back null.
        QVERIFY(entry.value("description").isNull());
        QCOMPARE(entry.value("task").toObject().value("id").toString(), m_tasks[1]);
        QCOMPARE(entry.value("project").toObject().value("client").toObject().value("id").toString(),
                 m_client);
        QCOMPARE(scalar("select count(*) from public.\"TimeEntry\" where id = $1", {id.toStdString()}),
                 std::string("1"));

        // The full entry select on a PATCH of m_ada's own row answers 200 with the changed hours
        // and the project embed.
        const HttpAnswer updated =
            m_http->send("PATCH", "/rest/v1/TimeEntry?id=eq." + id + "&select=" + encoded(entryColumns),
                         as(m_adaSession, writeHeaders), R"({"hours":2.25})");
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.object().value("id").toString(), id);
        QCOMPARE(updated.object().value("hours").toDouble(), 2.25);
        QVERIFY(updated.object().value("project").isObject());

        const HttpAnswer noted =
            m_http->send("PATCH", "/rest/v1/TimeEntry?id=eq." + id + "&select=id,description",
                         as(m_adaSession, writeHeaders), R"({"description":"Standup"})");
        QCOMPARE(noted.object().value("description").toString(), QStringLiteral("Standup"));
        // An explicit JSON null clears the column, unlike leaving the key out.
        const HttpAnswer cleared =
            m_http->send("PATCH", "/rest/v1/TimeEntry?id=eq." + id + "&select=id,description",
                         as(m_adaSession, writeHeaders), R"({"description":null})");
        QVERIFY(cleared.object().value("description").isNull());

        const HttpAnswer removed =
            m_http->send("DELETE", "/rest/v1/TimeEntry?id=eq." + id, as(m_adaSession, plainWriteHeaders));
        QCOMPARE(removed.status, 204);
        QVERIFY(removed.body.isEmpty());
        // Checked in SQL because a 204 would look the same if nothing were deleted.
        QCOMPARE(scalar("select count(*) from public.\"TimeEntry\" where id = $1", {id.toStdString()}),
                 std::string("0"));
    }

    void singleObjectNeedsExactlyOneRow()
    {
        // Only the Accept header asks for a single object; without it the same query would answer
        // with an array.
        const Headers object{{"Accept", "application/vnd.pgrst.object+json"}};
        const HttpAnswer one = read(select("TimeEntry", "id,hours", "id=eq." + m_adaFirst), object);
        QCOMPARE(one.status, 200);
        QCOMPARE(one.object().value("id").toString(), m_adaFirst);

        // The id matches no row, so the answer is 406 with the exact message, the row count in
        // details and a null hint.
        const HttpAnswer none = read(select("TimeEntry", "id", "id=eq.no-such-entry"), object);
        QCOMPARE(none.status, 406);
        QCOMPARE(none.object().value("code").toString(), QStringLiteral("PGRST116"));
        QCOMPARE(none.object().value("message").toString(),
                 QStringLiteral("JSON object requested, multiple (or no) rows returned"));
        QCOMPARE(none.object().value("details").toString(), QStringLiteral("The result contains 0 rows"));
        QVERIFY(none.object().value("hint").isNull());

        // Two rows match: the answer is refused and the update is rolled back.
        const HttpAnswer two =
            m_http->send("PATCH", "/rest/v1/TimeEntry?userId=eq." + m_ada + "&date=eq.2031-03-03&select=id",
                         as(m_adaSession, writeHeaders), R"({"hours":7})");
        // Both same-day m_ada entries match. After the rollback their hours are still 0.25 and
        // 1.5, listed in createdAt order.
        QCOMPARE(two.status, 406);
        QCOMPARE(two.object().value("details").toString(), QStringLiteral("The result contains 2 rows"));
        QCOMPARE(scalar("select string_agg(hours::float8::text, ',' order by \"createdAt\") from "
                        "public.\"TimeEntry\" "
                        "where \"userId\" = $1::uuid and date = '2031-03-03'",
                        {m_ada.toStdString()}),
                 std::string("0.25,1.5"));
    }

    void errorsCarryCodeAndStatus_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // %1, %2 and %3 are filled in with fixture ids by errorsCarryCodeAndStatus. Only hours
        // varies: QByteArray::number(201) writes "201", and both 0 and 201 must be refused with
        // the same code.
        const auto entry = [](double hours) {
            return QByteArray(
                       R"({"userId":"%1","projectId":"%2","taskId":"%3","date":"2031-03-07","hours":)") +
                   QByteArray::number(hours) + "}";
        };
        QTest::newRow("hours 0") << QByteArray("POST") << "/rest/v1/TimeEntry?select=id" << entry(0) << 400
                                 << "23514";
        QTest::newRow("hours 201") << QByteArray("POST") << "/rest/v1/TimeEntry?select=id" << entry(201)
                                   << 400 << "23514";
        QTest::newRow("unknown body column") << QByteArray("POST") << "/rest/v1/TimeEntry?select=id"
                                             << QByteArray(R"({"minutes":5})") << 400 << "PGRST204";
        QTest::newRow("unknown table")
            << QByteArray("GET") << "/rest/v1/NoSuchTable?select=id" << QByteArray() << 400 << "PGRST205";
        QTest::newRow("unknown column")
            << QByteArray("GET") << "/rest/v1/TimeEntry?select=id,minutes" << QByteArray() << 400 << "42703";
        QTest::newRow("unknown filter column")
            << QByteArray("GET") << "/rest/v1/TimeEntry?minutes=eq.1" << QByteArray() << 400 << "42703";
        QTest::newRow("unknown order column")
            << QByteArray("GET") << "/rest/v1/TimeEntry?order=minutes.asc" << QByteArray() << 400 << "42703";
        QTest::newRow("unknown constraint")
            << QByteArray("GET") << "/rest/v1/TimeEntry?select=id,task:Task!No_such_fkey(id)" << QByteArray()
            << 400 << "PGRST200";
        QTest::newRow("unknown operator") << QByteArray("GET") << "/rest/v1/TimeEntry?date=after.2031-01-01"
                                          << QByteArray() << 400 << "PGRST100";
        QTest::newRow("broken column list") << QByteArray("GET") << "/rest/v1/TimeEntry?select=id,task(id"
                                            << QByteArray() << 400 << "PGRST100";
        QTest::newRow("value of the wrong type")
            << QByteArray("GET") << "/rest/v1/TimeEntry?date=eq.31.02.x" << QByteArray() << 400 << "22007";
        QTest::newRow("body not an object")
            << QByteArray("POST") << "/rest/v1/TimeEntry" << QByteArray("[1") << 400 << "PGRST102";
        // An empty insert reaches the table and fails there, while an empty update is refused
        // before it does; hence the different codes.
        QTest::newRow("empty insert")
            << QByteArray("POST") << "/rest/v1/TimeEntry?select=id" << QByteArray("{}") << 400 << "23502";
        QTest::newRow("empty update")
            << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq.x" << QByteArray("{}") << 400 << "PGRST102";
        QTest::newRow("unknown function")
            << QByteArray("POST") << "/rest/v1/rpc/no_such_function" << QByteArray("{}") << 404 << "PGRST202";
        // An argument name the function lacks is answered like a missing function: 404 with the
        // same code.
        QTest::newRow("unknown argument") << QByteArray("POST") << "/rest/v1/rpc/start_timer"
                                          << QByteArray(R"({"p_nope":"x"})") << 404 << "PGRST202";
    }

    void errorsCarryCodeAndStatus()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Rows without placeholders pass through unchanged, since replace() does nothing when a
        // placeholder is absent.
        body.replace("%1", m_ada.toLatin1())
            .replace("%2", m_project.toLatin1())
            .replace("%3", m_tasks[0].toLatin1());
        // Reads get only the profile header; every other method uses writeHeaders, so writes ask
        // for one object as the real calls do.
        const Headers headers = method == "GET" ? Headers{{"Accept-Profile", "public"}} : writeHeaders;
        const HttpAnswer answer = m_http->send(method, target, as(m_adaSession, headers), body);
        QCOMPARE(answer.status, status);
        const QJsonObject error = answer.object();
        QCOMPARE(error.value("code").toString(), code);
        QVERIFY(!error.value("message").toString().isEmpty());
        // details and hint must be present as keys, even when their values are null.
        QVERIFY(error.contains("details") && error.contains("hint"));
    }

    // Naming the auth schema is refused for a read (Accept-Profile) and for a write
    // (Content-Profile), and the targeted row is still there afterwards.
    void otherSchemasAreRefused()
    {
        const HttpAnswer read =
            m_http->send("GET", select("TimeEntry", "id"), as(m_adaSession, {{"Accept-Profile", "auth"}}));
        QCOMPARE(read.status, 406);
        QCOMPARE(read.object().value("code").toString(), QStringLiteral("PGRST106"));
        const HttpAnswer write = m_http->send("DELETE", "/rest/v1/TimeEntry?id=eq." + m_adaFirst,
                                              as(m_adaSession, {{"Content-Profile", "auth"}}));
        QCOMPARE(write.status, 406);
        QCOMPARE(
            scalar("select count(*) from public.\"TimeEntry\" where id = $1", {m_adaFirst.toStdString()}),
            std::string("1"));
    }

    void badTokensAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("expired") << "expired";
        QTest::newRow("signature changed") << "tampered";
        QTest::newRow("not a token") << "garbage";
    }

    void badTokensAreRefused()
    {
        QFETCH(QString, kind);
        Session session;
        if (kind == "expired") {
            // A negative time-to-live header makes the sign-in hand out a token that has already
            // expired.
            session = signIn(*m_http, m_ada, {{"X-Standin-Access-Token-Ttl", "-10"}});
        } else if (kind == "tampered") {
            session = signIn(*m_http, m_ada);
            QVERIFY2(session.accessToken.size() > 2, "the sign-in got no token");
            // Changes one character near the end of the token, choosing between 'A' and 'B' so the
            // character always differs from the original.
            session.accessToken[session.accessToken.size() - 2] =
                session.accessToken[session.accessToken.size() - 2] == 'A' ? 'B' : 'A';
        } else {
            session.accessToken = "garbage";
        }
        // The bad token is the only credential sent; the check expects 401 with the token-error
        // code whatever the kind, plus a specific message for the expired one.
        const HttpAnswer answer = m_http->send("GET", select("TimeEntry", "id"), as(session));
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.object().value("code").toString(), QStringLiteral("PGRST301"));
        if (kind == "expired")
            QCOMPARE(answer.object().value("message").toString(), QStringLiteral("JWT expired"));
    }

    void rpcCallsFunctionsWithNamedArguments()
    {
        // Arguments go by name in a JSON body. The answer is an array of rows, so the started
        // entry is looked for rather than assumed to come first.
        const HttpAnswer started = m_http->send(
            "POST", "/rest/v1/rpc/start_timer", as(m_adaSession, plainWriteHeaders),
            QJsonDocument(QJsonObject{{"p_entry_id", m_adaLater}}).toJson(QJsonDocument::Compact));
        QCOMPARE(started.status, 200);
        bool found = false;
        for (const auto& row : started.array()) {
            if (row.toObject().value("id").toString() == m_adaLater) {
                found = true;
                QVERIFY(!row.toObject().value("timer_started_at").isNull());
            }
        }
        QVERIFY2(found, started.body.constData());

        // stop_timer takes no arguments and answers with the rows it stopped: only m_adaLater,
        // since no other m_ada timer is running.
        const HttpAnswer stopped =
            m_http->send("POST", "/rest/v1/rpc/stop_timer", as(m_adaSession, plainWriteHeaders), "{}");
        QCOMPARE(stopped.status, 200);
        QCOMPARE(ids(stopped.array()), QStringList{m_adaLater});
        QVERIFY(stopped.array()[0].toObject().value("timer_started_at").isNull());
        // "t" is PostgreSQL's text form of true, so the timer column is confirmed null in storage,
        // not only in the answer.
        QCOMPARE(scalar("select timer_started_at is null from public.\"TimeEntry\" where id = $1",
                        {m_adaLater.toStdString()}),
                 std::string("t"));
    }

    // Names are checked against the catalog and values are bound, so none of these can run SQL of
    // their own: each is refused or matches nothing, and the data stays as it was.
    void injectionAttemptsChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        // Opens with a double quote to close a quoted identifier, then adds a statement and a
        // comment marker to cut off the rest.
        const QString drop = QStringLiteral("\";delete from \"TimeEntry\";--");
        QTest::newRow("select list") << QByteArray("GET")
                                     << "/rest/v1/TimeEntry?select=" + encoded("id,hours" + drop)
                                     << QByteArray();
        QTest::newRow("quoted name in select")
            << QByteArray("GET") << "/rest/v1/TimeEntry?select=" + encoded("id,\"hours" + drop + "\"")
            << QByteArray();
        QTest::newRow("filter column")
            << QByteArray("GET") << "/rest/v1/TimeEntry?" + encoded("id" + drop) + "=eq.x" << QByteArray();
        // A single quote tries to close the literal and add an always-true condition.
        QTest::newRow("filter value")
            << QByteArray("GET") << "/rest/v1/TimeEntry?id=eq." + encoded("x' or '1'='1") << QByteArray();
        QTest::newRow("order") << QByteArray("GET")
                               << "/rest/v1/TimeEntry?order=" + encoded("id;delete from \"TimeEntry\"")
                               << QByteArray();
        QTest::newRow("table") << QByteArray("GET") << "/rest/v1/" + encoded("TimeEntry" + drop)
                               << QByteArray();
        QTest::newRow("embedding hint")
            << QByteArray("GET") << "/rest/v1/TimeEntry?select=" + encoded("id,t:Task!\"x" + drop + "\"(id)")
            << QByteArray();
        QTest::newRow("update filter value")
            << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq." + encoded("x' or 'a'='a")
            << QByteArray(R"({"hours":9})");
        // The JSON key itself carries the quote, statement and comment marker, escaped so the body
        // stays valid JSON.
        QTest::newRow("body key") << QByteArray("POST") << "/rest/v1/TimeEntry"
                                  << QByteArray("{\"hours\\\");delete from \\\"TimeEntry\\\";--\":1}");
        QTest::newRow("body value") << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq.none"
                                    << QByteArray(
                                           "{\"description\":\"x'); delete from \\\"TimeEntry\\\"; --\"}");
        QTest::newRow("function argument")
            << QByteArray("POST") << "/rest/v1/rpc/start_timer"
            << QByteArray("{\"p_entry_id\":\"x'); delete from \\\"TimeEntry\\\"; --\"}");
        QTest::newRow("function name")
            << QByteArray("POST") << "/rest/v1/rpc/" + encoded("stop_timer();delete from \"TimeEntry\";--")
            << QByteArray("{}");
    }

    void injectionAttemptsChangeNothing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        // Only this test's rows: other tests may write entries of their own meanwhile.
        const std::string fingerprint = "select count(*) || ':' || coalesce(sum(hours), 0)::text || ':' || "
                                        "count(*) filter (where timer_started_at is not null) from "
                                        "public.\"TimeEntry\" where \"projectId\" = $1";
        const std::string before = scalar(fingerprint, {m_project.toStdString()});
        // Every row is sent with writeHeaders, even a GET, so each attempt runs under the same
        // single-object demand.
        const HttpAnswer answer = m_http->send(method, target, as(m_adaSession, writeHeaders), body);
        // A status under 200 is taken to mean no HTTP answer arrived.
        QVERIFY2(answer.status >= 200, "no answer");
        // A success is allowed only if it carried no rows: an empty body, "[]" or an empty array.
        if (answer.status < 300)
            QVERIFY2(answer.body.isEmpty() || answer.body == "[]" || answer.array().isEmpty(),
                     answer.body.constData());
        QCOMPARE(scalar(fingerprint, {m_project.toStdString()}), before);
    }

    void faultsAnswerInTheirPlace()
    {
        // A fresh id with its dashes removed makes a table name no other test uses, so no other
        // rule or request can match it. Because the table does not exist, an unfaulted request
        // answers 400 with the unknown-table code, which serves as the baseline.
        const QString probe = "/rest/v1/GatewayFaultProbe" + m_fixture->newId().remove('-');
        // The fault endpoint is called without a bearer token.
        const auto addFault = [this](const QJsonObject& rule) {
            return m_http->send("POST", "/__standin/faults", {{"Content-Type", "application/json"}},
                                QJsonDocument(rule).toJson(QJsonDocument::Compact));
        };
        // A rule for GET on the probe, used up after two matches, answering 503 with Retry-After 0
        // and no delay.
        QCOMPARE(addFault({{"method", "GET"},
                           {"path_prefix", probe},
                           {"count", 2},
                           {"status", 503},
                           {"retry_after", "0"},
                           {"delay_ms", 0},
                           {"drop", false}})
                     .status,
                 201);
        // The rule names GET, so a POST passes through and gets the unknown-table answer.
        QCOMPARE(m_http->send("POST", probe, plainWriteHeaders, "{}").status,
                 400); // other method: not matched
        // Two GETs use up the count of 2, so the third GET reaches the gateway again.
        for (int i = 0; i < 2; ++i) {
            const HttpAnswer faulted = m_http->send("GET", probe);
            QCOMPARE(faulted.status, 503);
            QCOMPARE(faulted.header("Retry-After").value_or(""), QByteArray("0"));
        }
        const HttpAnswer passed = m_http->send("GET", probe);
        QCOMPARE(passed.status, 400);
        QCOMPARE(passed.object().value("code").toString(), QStringLiteral("PGRST205"));

        // A rule with only a delay holds the request 250 ms and then lets it through to its normal
        // 400.
        QCOMPARE(addFault({{"path_prefix", probe}, {"count", 1}, {"delay_ms", 250}}).status, 201);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_http->send("GET", probe).status, 400);
        QVERIFY(timer.elapsed() >= 250);

        QCOMPARE(addFault({{"path_prefix", probe}, {"count", 1}, {"drop", true}}).status, 201);
        // A raw socket is used because a dropped connection must be observed as closing with no
        // bytes at all, not as an HTTP status.
        QTcpSocket socket;
        const QUrl base(m_environment->url);
        // Host and port come from the environment's URL.
        socket.connectToHost(base.host(), static_cast<quint16>(base.port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET " + probe.toLatin1() +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + m_environment->key + "\r\n\r\n");
        QVERIFY(socket.waitForDisconnected(5000));
        QCOMPARE(socket.readAll(), QByteArray());

        // A piece of the query narrows the rule to one caller's requests, and clearing it leaves the rest.
        QCOMPARE(addFault({{"path_prefix", probe}, {"query_contains", "mine"}, {"count", 5}, {"status", 503}})
                     .status,
                 201);
        QCOMPARE(
            addFault({{"path_prefix", probe}, {"query_contains", "theirs"}, {"count", 5}, {"status", 504}})
                .status,
            201);
        QCOMPARE(m_http->send("GET", probe + "?select=mine").status, 503);
        // A query containing neither text matches neither rule and passes through.
        QCOMPARE(m_http->send("GET", probe + "?select=other").status, 400);
        // Both filters together remove only the "mine" rule; the "theirs" rule still has matches
        // left and keeps answering 504.
        QCOMPARE(
            m_http->send("DELETE", "/__standin/faults?path_prefix=" + encoded(probe) + "&query_contains=mine")
                .status,
            204);
        QCOMPARE(m_http->send("GET", probe + "?select=mine").status, 400);
        QCOMPARE(m_http->send("GET", probe + "?select=theirs").status, 504);

        // Clearing by path prefix alone removes every remaining rule on the probe, including this
        // one with its unused count, so the next GET gets the plain 400.
        QCOMPARE(addFault({{"path_prefix", probe}, {"count", 5}, {"status", 500}}).status, 201);
        // Only this test's faults: others may be using theirs meanwhile.
        QCOMPARE(m_http->send("DELETE", "/__standin/faults?path_prefix=" + encoded(probe)).status, 204);
        QCOMPARE(m_http->send("GET", probe).status, 400);
    }

    void faultRulesAreChecked_data()
    {
        QTest::addColumn<QByteArray>("rule");
        // Each rule is one the endpoint must refuse with 400: a missing path, a count of zero, a
        // status outside the HTTP range, and a body that is not JSON.
        QTest::newRow("no path") << QByteArray(R"({"status":503})");
        QTest::newRow("count 0") << QByteArray(R"({"path_prefix":"/rest/v1/x","count":0,"status":503})");
        QTest::newRow("status 42") << QByteArray(R"({"path_prefix":"/rest/v1/x","status":42})");
        QTest::newRow("not JSON") << QByteArray("status=503");
    }

    void faultRulesAreChecked()
    {
        QFETCH(QByteArray, rule);
        QCOMPARE(
            m_http->send("POST", "/__standin/faults", {{"Content-Type", "application/json"}}, rule).status,
            400);
    }
};

// Provides main() without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGatewayRest)
#include "test_gateway_rest.moc"
