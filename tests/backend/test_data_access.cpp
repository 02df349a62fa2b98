/*
 * Checks that DataAccess turns each operation into one exact REST request, maps error answers to
 * user-facing messages, and reshapes JSON rows into projects, entries, timer rows, settings and
 * the current user. Each test builds a DataAccessFixture: a RestFixture signed in with an access
 * token, plus a stub for the auth-user lookup. It scripts the peer's answer, either with a handler
 * for every request or as a queued reply. It starts the operation inside an Outcome and drives it
 * to the end with finish, which steps the manual clock through retry waits, or with QTRY_VERIFY.
 * Operations of different result types are wrapped into Task<void> so that one data column can
 * hold them all.
 */
#include "RestFixture.h"
#include "ui/backend/DataAccess.h"
#include "ui/backend/RecordMapping.h"
#include "ui/core/TimerRowEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

using Operation = std::function<QCoro::Task<void>(DataAccess&)>;
// QTest data columns and QFETCH need these types registered as metatypes.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Headers)
Q_DECLARE_METATYPE(AuthUserLookup)
Q_DECLARE_METATYPE(std::optional<User>)

namespace {

// The percent-encoded select list for projects. %2C, %3A, %21, %28 and %29 are comma, colon,
// exclamation mark and parentheses, so the client and tasks are embedded rows named by their
// foreign keys. The split literals are just joined together.
const QByteArray kProjectColumns =
    "id%2Cname%2Ccolor%2Cstatus%2Crequire_note%2Cclient%3AClient%21Project_clientId_fkey%28id%2Cname%2Ccolor%"
    "29"
    "%2Ctasks%3ATask%21Task_projectId_fkey%28id%2Cname%2CisActive%2CsortOrder%29";
// The entry select list embeds the full project column list, with its client and tasks, inside
// project, plus the entry's task. Its bytes must match what the client sends.
const QByteArray kEntryColumns =
    "id%2CuserId%2CprojectId%2CtaskId%2Cdate%2Chours%2Cdescription%2CisBillable%2CcreatedAt%2Ctimer_started_"
    "at"
    "%2Cproject%3AProject%21TimeEntry_projectId_fkey%28id%2Cname%2Ccolor%2Cstatus%2Crequire_note%2Cclient%"
    "3AClient"
    "%21Project_clientId_fkey%28id%2Cname%2Ccolor%29%2Ctasks%3ATask%21Task_projectId_fkey%28id%2Cname%"
    "2CisActive"
    "%2CsortOrder%29%29%2Ctask%3ATask%21TimeEntry_projectId_taskId_fkey%28id%2Cname%29";

// Finishes at once with the given lookup, so the stub answers without waiting.
QCoro::Task<AuthUserLookup> readyLookup(AuthUserLookup lookup)
{
    co_return lookup;
}

// The co_return makes this a coroutine, so the exception is carried by the task and thrown where
// it is awaited, not when getUser is called. It is a std::runtime_error, not a QueryError.
QCoro::Task<AuthUserLookup> failingLookup()
{
    throw std::runtime_error("keychain locked");
    co_return AuthUserLookup{};
}

// Stands in for the session manager, which reports who the auth service says is signed in.
class AuthUsersStub final : public AuthUserSource {
public:
    // Signs in user u-1 by default, which is the id the expected request targets filter on.
    AuthUserLookup answer{.userId = QStringLiteral("u-1")};
    bool fails = false;
    // Counted so that the currentUser test can check that the auth service was asked exactly once.
    int calls = 0;
    QCoro::Task<AuthUserLookup> getUser() override
    {
        ++calls;
        return fails ? failingLookup() : readyLookup(answer);
    }
};

// Runs an operation for its request only; its result or failure does not matter here.
template <typename T> QCoro::Task<void> ignoringResult(QCoro::Task<T> task)
{
    // Only QueryError is swallowed. Any other exception still reaches the Outcome.
    try {
        co_await std::move(task);
    } catch (const QueryError&) {
    }
}

// Runs an operation for its failure only.
template <typename T> QCoro::Task<void> ignoringList(QCoro::Task<QList<T>> task)
{
    // The result is dropped, but a QueryError passes through to the Outcome driver, which records
    // its message and unreachable flag.
    co_await std::move(task);
}
// Same as ignoringList, for operations that return one entry.
QCoro::Task<void> ignoringTimeEntry(QCoro::Task<TimeEntry> task)
{
    co_await std::move(task);
}

// RestFixture is built first, so its client exists before data is made. authUsers is declared
// before data, so it is built before DataAccess receives it.
struct DataAccessFixture : RestFixture {
    AuthUsersStub authUsers;
    DataAccess data{client, authUsers};

    // The token "access-token" is what makes the expected Authorization header read "Bearer
    // access-token".
    explicit DataAccessFixture(QString projectUrl = {})
        : RestFixture(QStringLiteral("access-token"), projectUrl)
    {
    }
};

// A whole entry row as the server sends it, with embedded project, client, tasks and task. Only
// hours and timer_started_at vary between tests, and either may be given as a number, a string or
// null.
QJsonObject entryRow(const QJsonValue& hours, const QJsonValue& timerStartedAt = QJsonValue::Null)
{
    return QJsonObject{
        {"id", "e-1"},
        {"userId", "u-1"},
        {"projectId", "p-1"},
        {"taskId", "t-1"},
        {"date", "2026-12-15T00:00:00+00:00"},
        {"hours", hours},
        {"description", QJsonValue::Null},
        {"isBillable", true},
        {"createdAt", "2026-12-15T08:00:00.123+00:00"},
        {"timer_started_at", timerStartedAt},
        {"project",
         QJsonObject{
             {"id", "p-1"},
             {"name", "Website"},
             {"color", QJsonValue::Null},
             {"status", "active"},
             {"require_note", true},
             {"client", QJsonObject{{"id", "c-1"}, {"name", "Acme"}, {"color", "#ff0000"}}},
             {"tasks", QJsonArray{QJsonObject{
                           {"id", "t-1"}, {"name", "Design"}, {"isActive", true}, {"sortOrder", 1}}}}}},
        {"task", QJsonObject{{"id", "t-1"}, {"name", "Design"}}}};
}

// Compact JSON for the peer. Any value that is not an array is serialised through toObject.
QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

class TestDataAccess : public QObject {
    Q_OBJECT
private slots:
    // One row per operation, giving its method, path with query, the client's own headers in
    // order, and the exact body bytes. Reads and the delete send an empty body.
    void requestLines_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("body");

        const Headers read = readHeaders();
        const Headers writeReturning = writeReturningHeaders();
        const Headers write = writeHeaders();
        const QByteArray none;

        QTest::newRow("currentUser") << Operation([](DataAccess& d) {
            return ignoringResult(d.currentUser());
        }) << QByteArray("GET") << QByteArray("/rest/v1/User?select=id%2Cname%2Cemail&id=eq.u-1")
                                     << read << none;
        QTest::newRow("appSettings") << Operation([](DataAccess& d) {
            return ignoringResult(d.appSettings());
        }) << QByteArray("GET") << QByteArray("/rest/v1/app_settings?select=time_format")
                                     << read << none;
        QTest::newRow("projects") << Operation([](DataAccess& d) { return ignoringResult(d.projects()); })
                                  << QByteArray("GET")
                                  << "/rest/v1/Project?select=" + kProjectColumns +
                                         "&status=eq.active&order=name.asc"
                                  << read << none;
        // The two sort keys are joined by an encoded comma, so entries on the same date come back
        // in creation order.
        QTest::newRow("timeEntries")
            << Operation([](DataAccess& d) {
                   return ignoringResult(d.timeEntries("u-1", "2026-12-14", "2026-12-20"));
               })
            << QByteArray("GET")
            << "/rest/v1/TimeEntry?select=" + kEntryColumns +
                   "&userId=eq.u-1&date=gte.2026-12-14&date=lte.2026-12-20&order=date.asc%2CcreatedAt.asc"
            << read << none;
        QTest::newRow("createTimeEntry with a description")
            << Operation([](DataAccess& d) {
                   return ignoringResult(
                       d.createTimeEntry({"u-1", "p-1", "t-1", "2026-12-15", 1.5, "Call “Acme”"}));
               })
            << QByteArray("POST") << "/rest/v1/TimeEntry?select=" + kEntryColumns << writeReturning
            << QByteArray(
                   R"({"userId":"u-1","projectId":"p-1","taskId":"t-1","date":"2026-12-15","hours":1.5,)"
                   R"("description":"Call “Acme”"})");
        // Without a description the key is left out entirely, and 2.0 hours is written as the
        // integer 2.
        QTest::newRow("createTimeEntry without a description")
            << Operation([](DataAccess& d) {
                   return ignoringResult(
                       d.createTimeEntry({"u-1", "p-1", "t-1", "2026-12-15", 2, std::nullopt}));
               })
            << QByteArray("POST") << "/rest/v1/TimeEntry?select=" + kEntryColumns << writeReturning
            << QByteArray(
                   R"({"userId":"u-1","projectId":"p-1","taskId":"t-1","date":"2026-12-15","hours":2})");
        QTest::newRow("updateTimeEntry hours") << Operation([](DataAccess& d) {
            return ignoringResult(d.updateTimeEntry("e-1", {.hours = 0.25}));
        }) << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq.e-1&select=" + kEntryColumns
                                               << writeReturning << QByteArray(R"({"hours":0.25})");
        // An engaged outer optional holding an empty inner one means "remove the note" and is sent
        // as null. An empty outer optional, as in the hours row, leaves the key out.
        QTest::newRow("updateTimeEntry note removed") << Operation([](DataAccess& d) {
            return ignoringResult(d.updateTimeEntry(
                "e-1", {.description = std::optional<std::optional<QString>>(std::in_place, std::nullopt)}));
        }) << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq.e-1&select=" + kEntryColumns
                                                      << writeReturning
                                                      << QByteArray(R"({"description":null})");
        QTest::newRow("updateTimeEntry note") << Operation([](DataAccess& d) {
            return ignoringResult(d.updateTimeEntry("e-1", {.description = std::optional<QString>("Notes")}));
        }) << QByteArray("PATCH") << "/rest/v1/TimeEntry?id=eq.e-1&select=" + kEntryColumns
                                              << writeReturning << QByteArray(R"({"description":"Notes"})");
        // A delete carries the write headers without Prefer or Accept, and asks for no columns
        // back.
        QTest::newRow("deleteTimeEntry")
            << Operation([](DataAccess& d) { return ignoringResult(d.deleteTimeEntry("e-1")); })
            << QByteArray("DELETE") << QByteArray("/rest/v1/TimeEntry?id=eq.e-1") << write << none;
        QTest::newRow("startTimer") << Operation([](DataAccess& d) {
            return ignoringResult(d.startTimer("e-1"));
        }) << QByteArray("POST") << QByteArray("/rest/v1/rpc/start_timer")
                                    << write << QByteArray(R"({"p_entry_id":"e-1"})");
        QTest::newRow("startNewTimer with a note")
            << Operation([](DataAccess& d) {
                   return ignoringResult(
                       d.startNewTimer("p-1", "t-1", "2026-12-15", QStringLiteral("Notes")));
               })
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/start_new_timer") << write
            << QByteArray(
                   R"({"p_project_id":"p-1","p_task_id":"t-1","p_date":"2026-12-15","p_description":"Notes"})");
        // Unlike createTimeEntry, a missing note is sent here as an explicit null.
        QTest::newRow("startNewTimer without a note")
            << Operation([](DataAccess& d) {
                   return ignoringResult(d.startNewTimer("p-1", "t-1", "2026-12-15", std::nullopt));
               })
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/start_new_timer") << write
            << QByteArray(
                   R"({"p_project_id":"p-1","p_task_id":"t-1","p_date":"2026-12-15","p_description":null})");
        // Without a user id the RPC body is an empty object.
        QTest::newRow("stopTimer") << Operation([](DataAccess& d) { return ignoringResult(d.stopTimer()); })
                                   << QByteArray("POST") << QByteArray("/rest/v1/rpc/stop_timer") << write
                                   << QByteArray("{}");
        QTest::newRow("stopTimer for a user")
            << Operation([](DataAccess& d) { return ignoringResult(d.stopTimer(QStringLiteral("u-1"))); })
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/stop_timer") << write
            << QByteArray(R"({"p_user_id":"u-1"})");
        // 4/3 is written with 17 significant digits, enough for the double to be read back
        // unchanged.
        QTest::newRow("setRunningHours")
            << Operation([](DataAccess& d) { return ignoringResult(d.setRunningHours("e-1", 4.0 / 3.0)); })
            << QByteArray("POST") << QByteArray("/rest/v1/rpc/set_running_hours") << write
            << QByteArray(R"({"p_entry_id":"e-1","p_hours":1.3333333333333333})");
    }

    // Every request is answered with 200 and an empty array. So the single request compared
    // afterwards also shows that nothing was retried or sent twice.
    void requestLines()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, body);

        DataAccessFixture fixture;
        fixture.peer.setHandler(
            [](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        Outcome<void> outcome(operation(fixture.data));
        QVERIFY(fixture.finish(outcome));

        compareSingleRequest(fixture.peer, method, target, headers, body);
    }

    // Each row scripts one error answer and the message the failure must carry.
    void errorMessages_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        const Operation remove = [](DataAccess& d) {
            return d.deleteTimeEntry("e-1");
        };
        const Operation update = [](DataAccess& d) {
            return ignoringTimeEntry(d.updateTimeEntry("e-1", {.hours = 0}));
        };
        // An unrecognised code with an empty message, so the operation's own fallback text is
        // expected.
        const QByteArray unknownEmpty = R"({"code":"XX000","message":""})";

        // Code 23514 gives the note-rule text only when the backend message speaks of a note. Any
        // other 23514 message gives the hours-range text.
        QTest::newRow("check violation naming the note rule")
            << update << 400
            << QByteArray(
                   R"({"code":"23514","message":"Entry of project Website requires a note","details":null})")
            << "This project needs a note on every time entry.";
        QTest::newRow("any other check violation")
            << update << 400
            << QByteArray("{\"code\":\"23514\",\"message\":\"violates check constraint hours_range\"}")
            << "Hours must be more than 0 and no more than 200.";
        QTest::newRow("insufficient privilege")
            << update << 403
            << QByteArray(R"({"code":"42501","message":"new row violates row-level security"})")
            << "You can only log your own time.";
        // A code with no mapping shows the backend's message as it is.
        QTest::newRow("unknown code shows the backend's message")
            << remove << 409 << QByteArray(R"({"code":"23503","message":"still referenced"})")
            << "still referenced";
        // A body that is not JSON is shown verbatim.
        QTest::newRow("HTML error page")
            << remove << 502 << QByteArray("<html>Bad gateway</html>") << "<html>Bad gateway</html>";
        QTest::newRow("fallback: projects")
            << Operation([](DataAccess& d) { return ignoringList(d.projects()); }) << 500 << unknownEmpty
            << "Could not load projects";
        QTest::newRow("fallback: timeEntries")
            << Operation([](DataAccess& d) { return ignoringList(d.timeEntries("u", "a", "b")); }) << 500
            << unknownEmpty << "Could not load your time";
        QTest::newRow("fallback: createTimeEntry") << Operation([](DataAccess& d) {
            return ignoringTimeEntry(d.createTimeEntry({"u", "p", "t", "d", 1, {}}));
        }) << 500 << unknownEmpty << "Could not save that entry";
        QTest::newRow("fallback: updateTimeEntry")
            << update << 500 << unknownEmpty << "Could not update that entry";
        QTest::newRow("fallback: deleteTimeEntry")
            << remove << 500 << unknownEmpty << "Could not delete that entry";
        QTest::newRow("fallback: startTimer")
            << Operation([](DataAccess& d) { return ignoringList(d.startTimer("e")); }) << 500 << unknownEmpty
            << "Could not start that timer";
        QTest::newRow("fallback: startNewTimer")
            << Operation([](DataAccess& d) { return ignoringList(d.startNewTimer("p", "t", "d", {})); })
            << 500 << unknownEmpty << "Could not start that timer";
        QTest::newRow("fallback: stopTimer")
            << Operation([](DataAccess& d) { return ignoringList(d.stopTimer()); }) << 500 << unknownEmpty
            << "Could not stop the timer";
        QTest::newRow("fallback: setRunningHours")
            << Operation([](DataAccess& d) { return ignoringList(d.setRunningHours("e", 1)); }) << 500
            << unknownEmpty << "Could not update that timer";
        // A create answered 201 with no body has no row to return, so it fails with the save
        // fallback text.
        QTest::newRow("a saved entry that does not come back") << Operation([](DataAccess& d) {
            return ignoringTimeEntry(d.createTimeEntry({"u", "p", "t", "d", 1, {}}));
        }) << 201 << QByteArray() << "Could not save that entry";
    }

    void errorMessages()
    {
        QFETCH(Operation, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);

        DataAccessFixture fixture;
        // One queued answer. Retried attempts would find nothing queued, but finish runs the retry
        // waits either way.
        fixture.peer.enqueue(ScriptedHttpPeer::json(status, body, "Status"));
        Outcome<void> outcome(operation(fixture.data));
        QVERIFY(fixture.finish(outcome));
        // The expected text must be in failure, and Outcome sets failure only from a QueryError.
        QCOMPARE(outcome.state().failure, std::optional<QString>(message));
        // Only a gateway's word that the service is away counts as the backend being out of reach.
        QCOMPARE(outcome.state().unreachable, status == 502);
    }

    // closedPort gives a port with no listener, so connecting is refused at once.
    void aWriteThatGetsNoAnswerShowsTheTransportFailure()
    {
        DataAccessFixture fixture(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        Outcome<void> outcome(fixture.data.deleteTimeEntry("e-1"));
        // QTRY_VERIFY only spins the event loop and never advances the manual clock. The failure
        // therefore has to arrive without any retry wait on that clock.
        QTRY_VERIFY(outcome.done());
        // The message is Qt's network error name, a colon, then its text.
        QCOMPARE(outcome.state().failure,
                 std::optional<QString>(QStringLiteral("ConnectionRefusedError: Connection refused")));
        QVERIFY(outcome.state().unreachable);
    }

    // Covers inactive tasks being dropped and the rest sorted by sortOrder, a numeric id, a null
    // colour, and a row with no tasks key and an empty client.
    void projectsAreReshaped()
    {
        DataAccessFixture fixture;
        const QJsonArray rows{
            QJsonObject{
                {"id", "p-1"},
                {"name", "Website"},
                {"color", "#00ff00"},
                {"status", "active"},
                {"require_note", true},
                {"client", QJsonObject{{"id", "c-1"}, {"name", "Acme"}, {"color", "#ff0000"}}},
                {"tasks",
                 QJsonArray{
                     QJsonObject{{"id", "t-3"}, {"name", "Three"}, {"isActive", true}, {"sortOrder", 3}},
                     QJsonObject{{"id", "t-1"}, {"name", "One"}, {"isActive", true}, {"sortOrder", 1}},
                     QJsonObject{{"id", "t-0"}, {"name", "Old"}, {"isActive", false}, {"sortOrder", 0}},
                     QJsonObject{{"id", "t-2"}, {"name", "Two"}, {"isActive", true}, {"sortOrder", 2}},
                     QJsonObject{
                         {"id", "t-2b"}, {"name", "Two too"}, {"isActive", true}, {"sortOrder", 2}}}}},
            QJsonObject{{"id", 7},
                        {"name", "Internal"},
                        {"color", QJsonValue::Null},
                        {"status", "active"},
                        {"require_note", false},
                        {"client", QJsonObject{{"id", "c-2"}, {"name", "Us"}, {"color", "#0000ff"}}},
                        {"tasks", QJsonArray{}}},
            QJsonObject{
                {"id", "p-3"}, {"name", "No tasks sent"}, {"status", "active"}, {"client", QJsonObject{}}}};
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, json(rows)));
        Outcome<QList<Project>> outcome(fixture.data.projects());
        QVERIFY(fixture.finish(outcome));

        const QList<Project>& projects = outcome.value();
        QCOMPARE(projects.size(), 3);
        // t-0 is inactive and missing. t-2 and t-2b share sortOrder 2 and keep their order from
        // the input.
        QCOMPARE(projects[0].tasks,
                 (QList<Task>{{"t-1", "One"}, {"t-2", "Two"}, {"t-2b", "Two too"}, {"t-3", "Three"}}));
        QCOMPARE(projects[0].color, std::optional<QString>("#00ff00"));
        QVERIFY(projects[0].requireNote);
        QCOMPARE(projects[0].client, (Client{"c-1", "Acme", "#ff0000"}));
        // The numeric id 7 comes out as the string "7".
        QCOMPARE(projects[1].id, QStringLiteral("7"));
        QCOMPARE(projects[1].color, std::nullopt);
        QVERIFY(projects[1].tasks.isEmpty());
        QVERIFY(projects[2].tasks.isEmpty());
    }

    // The lookup throws a non-QueryError. currentUser must still finish without failure, report
    // that it could not check, and send no request to the table.
    void currentUserSurvivesAFailingSessionLookup()
    {
        DataAccessFixture fixture;
        fixture.authUsers.fails = true;
        Outcome<CurrentUserLookup> outcome(fixture.data.currentUser());
        QTRY_VERIFY(outcome.done());
        QVERIFY(!outcome.state().failure);
        QCOMPARE(outcome.value().user, std::nullopt);
        QVERIFY(outcome.value().couldNotCheck);
        QVERIFY(fixture.peer.requests().isEmpty());
    }

    // hours given as the string "1.50" must parse to 1.5, and the timestamp date must be cut to
    // its day. createdAt keeps its milliseconds and offset verbatim.
    void timeEntriesAreReshaped()
    {
        DataAccessFixture fixture;
        QJsonObject running = entryRow(1);
        running.insert("id", "e-2");
        running.insert("timer_started_at", "2026-12-15T09:00:00.000Z");
        running.insert("description", "Notes");
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, json(QJsonArray{entryRow("1.50"), running})));
        Outcome<QList<TimeEntry>> outcome(fixture.data.timeEntries("u-1", "2026-12-14", "2026-12-20"));
        QVERIFY(fixture.finish(outcome));

        const QList<TimeEntry>& entries = outcome.value();
        QCOMPARE(entries.size(), 2);
        const TimeEntry& first = entries[0];
        QCOMPARE(first.id, QStringLiteral("e-1"));
        QCOMPARE(first.hours, 1.5);
        QCOMPARE(first.date, QStringLiteral("2026-12-15"));
        QCOMPARE(first.description, std::nullopt);
        QVERIFY(first.isBillable);
        QCOMPARE(first.createdAt, QStringLiteral("2026-12-15T08:00:00.123+00:00"));
        QVERIFY(!first.isRunning());
        QCOMPARE(first.project.name, QStringLiteral("Website"));
        QCOMPARE(first.project.client.name, QStringLiteral("Acme"));
        QCOMPARE(first.task, (Task{"t-1", "Design"}));
        QCOMPARE(entries[1].hours, 1.0);
        QCOMPARE(entries[1].timerStartedAt, std::optional<QString>("2026-12-15T09:00:00.000Z"));
        QCOMPARE(entries[1].description, std::optional<QString>("Notes"));
    }

    // A 200 with an empty body is read as no rows, not as a parse failure.
    void anEmptyAnswerIsAnEmptyList()
    {
        DataAccessFixture fixture;
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, ""));
        Outcome<QList<TimerRow>> outcome(fixture.data.stopTimer());
        QVERIFY(fixture.finish(outcome));
        QVERIFY(outcome.value().isEmpty());
    }

    // The first row has only id, hours and a null timer start. The second is a full entry row
    // without project or task. Each TimerRow keeps the whole JSON object in columns.
    void timerRowsKeepEveryColumn()
    {
        DataAccessFixture fixture;
        QJsonObject started = entryRow("0.75", "2026-12-15T09:00:00+00:00");
        started.remove("project");
        started.remove("task");
        const QJsonObject stopped{{"id", "e-9"}, {"hours", 2.5}, {"timer_started_at", QJsonValue::Null}};
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, json(QJsonArray{stopped, started})));
        Outcome<QList<TimerRow>> outcome(
            fixture.data.startNewTimer("p-1", "t-1", "2026-12-15", std::nullopt));
        QVERIFY(fixture.finish(outcome));

        const QList<TimerRow>& rows = outcome.value();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (TimerRow{"e-9", 2.5, std::nullopt, stopped}));
        QCOMPARE(rows[1].hours, 0.75);
        QCOMPARE(rows[1].timerStartedAt, std::optional<QString>("2026-12-15T09:00:00+00:00"));
        QCOMPARE(rows[1].columns, started);

        // The project and task are supplied separately, because timer rows do not carry them.
        // timeEntryFromTimerRow joins them with the row's own fields.
        const Project project = projectFromRow(entryRow(0).value("project").toObject());
        const TimeEntry entry = timeEntryFromTimerRow(rows[1], project, Task{"t-1", "Design"});
        QCOMPARE(entry.id, QStringLiteral("e-1"));
        QCOMPARE(entry.date, QStringLiteral("2026-12-15"));
        QCOMPARE(entry.hours, 0.75);
        QVERIFY(entry.isRunning());
        QCOMPARE(entry.project, project);
        QCOMPARE(entry.task, (Task{"t-1", "Design"}));
    }

    // Only exactly one row yields its time format. No row, two rows, an error status or a non-JSON
    // body all give "decimal" and no failure.
    void appSettings_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("format");
        QTest::newRow("one row") << 200 << QByteArray(R"([{"time_format":"hours_minutes"}])")
                                 << "hours_minutes";
        QTest::newRow("no row") << 200 << QByteArray("[]") << "decimal";
        QTest::newRow("two rows") << 200
                                  << QByteArray(R"([{"time_format":"hours_minutes"},{"time_format":"x"}])")
                                  << "decimal";
        QTest::newRow("an error") << 401 << QByteArray(R"({"code":"PGRST301","message":"JWT expired"})")
                                  << "decimal";
        QTest::newRow("not JSON") << 200 << QByteArray("oops") << "decimal";
    }

    void appSettings()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, format);
        DataAccessFixture fixture;
        fixture.peer.enqueue(ScriptedHttpPeer::json(status, body));
        Outcome<AppSettings> outcome(fixture.data.appSettings());
        QVERIFY(fixture.finish(outcome));
        QVERIFY(!outcome.state().failure);
        QCOMPARE(outcome.value().timeFormat, format);
    }

    // A status of 0 means the fixture points at a closed port, so the table read gets no answer at
    // all.
    void currentUser_data()
    {
        QTest::addColumn<AuthUserLookup>("auth");
        QTest::addColumn<int>("status"); // 0: no answer from the REST interface
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("tableRead");
        QTest::addColumn<std::optional<User>>("user");
        QTest::addColumn<bool>("couldNotCheck");

        const AuthUserLookup signedIn{.userId = QStringLiteral("u-1")};
        const QByteArray row = R"([{"id":"u-1","name":"Ada","email":"ada@example.com"}])";
        // With nobody signed in the table is never read, and the answer is a definite "no user"
        // rather than unknown.
        QTest::newRow("nobody signed in")
            << AuthUserLookup{} << 200 << row << false << std::optional<User>() << false;
        QTest::newRow("auth service unreachable")
            << AuthUserLookup{.couldNotCheck = true} << 200 << row << false << std::optional<User>() << true;
        QTest::newRow("user row") << signedIn << 200 << row << true
                                  << std::optional<User>(User{"u-1", "Ada", "ada@example.com"}) << false;
        QTest::newRow("no user row: no access")
            << signedIn << 200 << QByteArray("[]") << true << std::optional<User>() << false;
        // Only an answer without a row means no access: a failed read leaves access unknown.
        QTest::newRow("server error") << signedIn << 500 << QByteArray(R"({"message":"boom"})") << true
                                      << std::optional<User>() << true;
        QTest::newRow("proxy error page") << signedIn << 502 << QByteArray("<html>Bad Gateway</html>") << true
                                          << std::optional<User>() << true;
        // finish steps the manual clock through the retry waits until the last 503 ends the read.
        QTest::newRow("unavailable after the retries")
            << signedIn << 503 << QByteArray(R"({"message":"down"})") << true << std::optional<User>()
            << true;
        QTest::newRow("table unreachable")
            << signedIn << 0 << QByteArray() << true << std::optional<User>() << true;
    }

    void currentUser()
    {
        QFETCH(AuthUserLookup, auth);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, tableRead);
        QFETCH(std::optional<User>, user);
        QFETCH(bool, couldNotCheck);

        DataAccessFixture fixture(status == 0 ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                              : QString());
        fixture.authUsers.answer = auth;
        // Every attempt, retries included, gets the same scripted answer. The lambda captures
        // status and body by reference, and both live until the function returns.
        fixture.peer.setHandler([&](const auto&) { return ScriptedHttpPeer::json(status, body); });
        Outcome<CurrentUserLookup> outcome(fixture.data.currentUser());
        QVERIFY(fixture.finish(outcome));

        QVERIFY(!outcome.state().failure);
        QCOMPARE(fixture.authUsers.calls, 1);
        // The token source records each attempt's start, so an empty attemptTimes means the table
        // was never read.
        QCOMPARE(!fixture.attemptTimes.isEmpty(), tableRead);
        QCOMPARE(outcome.value().user, user);
        QCOMPARE(outcome.value().couldNotCheck, couldNotCheck);
    }
};

QTEST_GUILESS_MAIN(TestDataAccess)
#include "test_data_access.moc"
