/*
 * Tests RestClient against a scripted HTTP peer and a manual clock held by RestFixture. The tests
 * cover the exact request on the wire, validation at creation, compact JSON number text, the JSON
 * nesting limit, and how each kind of answer becomes a RestResult. They also cover the retry
 * policy: reads are repeated after 1, 2 and 4 s or after Retry-After, while writes are sent once.
 * Further tests check that the token is fetched on each attempt, that redirects are not followed,
 * transport failures, shutdown, the transfer deadline, the answer size cap and independent
 * completion. Most slots pair a _data table with a slot that fetches its columns.
 */
#include "RestFixture.h"
#include "ui/backend/JsonNesting.h"
#include "ui/backend/JsonText.h"

#include <QTcpSocket>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

using BuildRequest = std::function<RestRequest(RestClient&)>;
// Registering these types lets them be used as QTest data columns.
Q_DECLARE_METATYPE(BuildRequest)
Q_DECLARE_METATYPE(Headers)
Q_DECLARE_METATYPE(RestExpectation)

namespace {

// Wraps the value in a one-element array so that scalars and null can be written as a JSON
// document. For example [{"id":1}] becomes [[{"id":1}]]. An absent value gives "<nothing>", which
// keeps it apart from a present null.
QByteArray jsonText(const std::optional<QJsonValue>& value)
{
    if (!value)
        return "<nothing>";
    return QJsonDocument::fromVariant(QVariantList{value->toVariant()}).toJson(QJsonDocument::Compact);
}

} // namespace

class TestRestClient : public QObject {
    Q_OBJECT
private slots:
    void requestOnTheWire_data()
    {
        QTest::addColumn<BuildRequest>("build");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("body");

        const Headers readWithToken = readHeaders();
        // With no access token, the key itself goes out as the bearer as well as in apikey.
        const Headers readSignedOut = {{"X-Client-Info", kClientInfo},
                                       {"apikey", kKey},
                                       {"Authorization", "Bearer " + kKey},
                                       {"Accept-Profile", "public"}};
        const Headers writeReturning = writeReturningHeaders();
        const Headers write = writeHeaders();
        const std::optional<QString> token = QStringLiteral("access-token");

        // The select list loses white space except inside quotes, so "a b" keeps its space. Both
        // date filters stay as separate parameters. The two order calls join into one order
        // parameter, and both end in ".asc" as the expected target shows.
        QTest::newRow("read list: white space removed outside quotes, repeated filters, order list")
            << BuildRequest([](RestClient& c) {
                   return c.from("TimeEntry")
                       .select(" id, name ,\"a b\" , task:Task!fk ( id,\tname )\n")
                       .eq("userId", "u-1")
                       .gte("date", "2026-12-14")
                       .lte("date", "2026-12-20")
                       .order("date")
                       .order("createdAt", true);
               })
            << token << QByteArray("GET")
            << QByteArray(
                   "/rest/v1/TimeEntry?select=id%2Cname%2C%22a+b%22%2Ctask%3ATask%21fk%28id%2Cname%29"
                   "&userId=eq.u-1&date=gte.2026-12-14&date=lte.2026-12-20&order=date.asc%2CcreatedAt.asc")
            << readWithToken << QByteArray();
        QTest::newRow("read while signed out carries the key as bearer")
            << BuildRequest([](RestClient& c) { return c.from("Project").select("id"); })
            << std::optional<QString>() << QByteArray("GET") << QByteArray("/rest/v1/Project?select=id")
            << readSignedOut << QByteArray();
        // "~" is form-encoded as %7E; Qt's URL class sends that unreserved character as itself, which
        // servers read the same way.
        QTest::newRow("form encoding of values")
            << BuildRequest(
                   [](RestClient& c) { return c.from("User").select("*").eq("name", "a b+c&d=e,ü~/*-._"); })
            << token << QByteArray("GET")
            << QByteArray("/rest/v1/User?select=*&name=eq.a+b%2Bc%26d%3De%2C%C3%BC~%2F*-._") << readWithToken
            << QByteArray();
        // The later select overwrites the earlier one at its position, so select=b still comes
        // before the id filter.
        QTest::newRow("a second select replaces the first in its place") << BuildRequest([](RestClient& c) {
            return c.from("User").select("a").eq("id", "1").select("b");
        }) << token << QByteArray("GET") << QByteArray("/rest/v1/User?select=b&id=eq.1")
                                                                         << readWithToken << QByteArray();
        // No object Accept header is sent; with maybeSingle the row count is checked on the client
        // side, as the answer rows show.
        QTest::newRow("maybeSingle asks for nothing special") << BuildRequest([](RestClient& c) {
            return c.from("app_settings").select("time_format").maybeSingle();
        }) << token << QByteArray("GET") << QByteArray("/rest/v1/app_settings?select=time_format")
                                                              << readWithToken << QByteArray();
        // single differs from maybeSingle on the wire only by the extra Accept header for one
        // object.
        QTest::newRow("single read asks for one object")
            << BuildRequest([](RestClient& c) { return c.from("User").select("id").single(); }) << token
            << QByteArray("GET") << QByteArray("/rest/v1/User?select=id")
            << (Headers(readWithToken)
                << qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")))
            << QByteArray();
        // The body keeps the given key order and an explicit null. The select ends up in the query
        // and the write asks for the rows back.
        QTest::newRow("insert returning one row")
            << BuildRequest([](RestClient& c) {
                   return c.from("TimeEntry")
                       .insert({{"userId", "u"}, {"hours", 1.5}, {"description", nullptr}, {"a", 0.25}})
                       .select("id, hours")
                       .single();
               })
            << token << QByteArray("POST") << QByteArray("/rest/v1/TimeEntry?select=id%2Chours")
            << writeReturning << QByteArray(R"({"userId":"u","hours":1.5,"description":null,"a":0.25})");
        // 4/3 is written with enough digits to read back the same double, and the space in the
        // filter value is form-encoded as "+".
        QTest::newRow("update by filter returning one row") << BuildRequest([](RestClient& c) {
            return c.from("TimeEntry")
                .update({{"hours", 1.3333333333333333}})
                .eq("id", "e 1")
                .select("id")
                .single();
        }) << token << QByteArray("PATCH") << QByteArray("/rest/v1/TimeEntry?id=eq.e+1&select=id")
                                                            << writeReturning
                                                            << QByteArray(R"({"hours":1.3333333333333333})");
        QTest::newRow("delete by filter")
            << BuildRequest([](RestClient& c) { return c.from("TimeEntry").deleteRows().eq("id", "e1"); })
            << token << QByteArray("DELETE") << QByteArray("/rest/v1/TimeEntry?id=eq.e1") << write
            << QByteArray();
        // The argument 2.0 is written as the whole number 2.
        QTest::newRow("function call with arguments") << BuildRequest([](RestClient& c) {
            return c.rpc("set_running_hours", {{"p_entry_id", "e1"}, {"p_hours", 2.0}});
        }) << token << QByteArray("POST") << QByteArray("/rest/v1/rpc/set_running_hours")
                                                      << write
                                                      << QByteArray(R"({"p_entry_id":"e1","p_hours":2})");
        // With no arguments the body is still the empty object "{}", not empty.
        QTest::newRow("function call without arguments")
            << BuildRequest([](RestClient& c) { return c.rpc("stop_timer"); }) << token << QByteArray("POST")
            << QByteArray("/rest/v1/rpc/stop_timer") << write << QByteArray("{}");
    }

    void requestOnTheWire()
    {
        QFETCH(BuildRequest, build);
        QFETCH(std::optional<QString>, token);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, body);

        // The peer's single 200 "[]" answer lets the send finish, so the request it recorded can
        // be checked.
        RestFixture fixture(token);
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, "[]"));
        Outcome<RestResult> outcome(build(fixture.client).send());
        QVERIFY(fixture.finish(outcome));

        compareSingleRequest(fixture.peer, method, target, headers, body);
    }

    // An empty table name throws at from(), before any request exists, so the peer sees nothing.
    void emptyTableNameIsRefusedBeforeSending()
    {
        RestFixture fixture;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, fixture.client.from(QString()));
        QVERIFY(fixture.peer.requests().isEmpty());
    }

    void creation_data()
    {
        QTest::addColumn<QString>("projectUrl");
        QTest::addColumn<QString>("key");
        // An empty expected base marks a row where construction must throw std::invalid_argument.
        QTest::addColumn<QByteArray>("restBase"); // empty: refused

        // White space is trimmed and "/rest/v1" is appended; an existing trailing slash is not
        // doubled and a base path is kept.
        QTest::newRow("surrounding white space, slash added")
            << " https://abc.example.co \n"
            << kTestKey << QByteArray("https://abc.example.co/rest/v1");
        QTest::newRow("trailing slash kept once")
            << "http://127.0.0.1:54321/" << kTestKey << QByteArray("http://127.0.0.1:54321/rest/v1");
        QTest::newRow("base below a path")
            << "https://h.example/base" << kTestKey << QByteArray("https://h.example/base/rest/v1");
        QTest::newRow("empty URL") << "" << kTestKey << QByteArray();
        QTest::newRow("blank URL") << "   " << kTestKey << QByteArray();
        QTest::newRow("not HTTP") << "ftp://h.example" << kTestKey << QByteArray();
        QTest::newRow("no scheme") << "h.example" << kTestKey << QByteArray();
        QTest::newRow("no host") << "https://" << kTestKey << QByteArray();
        QTest::newRow("missing key") << "https://h.example"
                                     << "" << QByteArray();
    }

    void creation()
    {
        QFETCH(QString, projectUrl);
        QFETCH(QString, key);
        QFETCH(QByteArray, restBase);

        // The clock and network manager are only needed to construct the client; no request is
        // sent here.
        ManualClock clock;
        QNetworkAccessManager network;
        const RestSettings settings{projectUrl, key};
        if (restBase.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RestClient(settings, network, clock, {}));
        } else {
            const RestClient client(settings, network, clock, {});
            QCOMPARE(client.restBase(), restBase);
        }
    }

    void compactJsonNumbers_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("1.5") << 1.5 << QByteArray("1.5");
        QTest::newRow("0.25") << 0.25 << QByteArray("0.25");
        // The shortest text that reads back as the same double is expected, so 0.1 stays 0.1 and
        // 8.0 has no fraction.
        QTest::newRow("one third plus one") << 4.0 / 3.0 << QByteArray("1.3333333333333333");
        QTest::newRow("0.1") << 0.1 << QByteArray("0.1");
        QTest::newRow("whole") << 8.0 << QByteArray("8");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("negative") << -0.75 << QByteArray("-0.75");
    }

    void compactJsonNumbers()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        // The number is wrapped in an object, so the expected text for 1.5 is {"n":1.5}.
        QCOMPARE(compactJsonText({{"n", number}}), QByteArray(R"({"n":)" + text + "}"));
    }

    void nestingDeeperThanTheLimitIsNotJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("json");
        // Builds depth nested arrays, for example depth 2 gives "[[]]".
        const auto arrays = [](int depth) {
            return QByteArray(depth, '[') + QByteArray(depth, ']');
        };
        const auto objects = [](int depth) {
            QByteArray text;
            for (int i = 0; i < depth; ++i)
                text += R"({"a":)";
            return text + "null" + QByteArray(depth, '}');
        };
        // Exactly kMaxJsonNesting levels still parse, and one more is refused, for both arrays and
        // objects.
        QTest::newRow("arrays at the limit") << arrays(kMaxJsonNesting) << true;
        QTest::newRow("arrays one past the limit") << arrays(kMaxJsonNesting + 1) << false;
        QTest::newRow("objects at the limit") << objects(kMaxJsonNesting) << true;
        QTest::newRow("objects one past the limit") << objects(kMaxJsonNesting + 1) << false;
        // Opening brackets with no closing ones are refused without recursing through them.
        QTest::newRow("unclosed, 100000 deep") << QByteArray(100'000, '[') << false;
        // The brackets sit inside one string, after an escaped quote too, so they add no depth and
        // the text parses.
        QTest::newRow("brackets inside strings do not count")
            << "[\"" + QByteArray(1000, '[') + "\\\"" + QByteArray(1000, '{') + "\"]" << true;
        // Depth is counted along one path: this text nests at most 401 deep, although it holds 801
        // bracket pairs.
        QTest::newRow("siblings do not add up")
            << QByteArray("[") + arrays(400) + "," + arrays(400) + "]" << true;
    }

    void nestingDeeperThanTheLimitIsNotJson()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, json);
        QCOMPARE(parseJsonText(text).has_value(), json);
    }

    void answer_data()
    {
        QTest::addColumn<RestExpectation>("expectation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("body");
        // The data column uses jsonText's one-element wrapping, so an absent value reads
        // "<nothing>".
        QTest::addColumn<QByteArray>("data"); // as a one-element JSON array, or "<nothing>"
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("resultStatus");
        QTest::addColumn<QString>("resultStatusText");

        const auto any = RestExpectation::Any;
        const auto maybe = RestExpectation::MaybeSingle;
        const QByteArray two = R"([{"id":"a"},{"id":"b"}])";
        const QByteArray html = "<html><body><h1>502 Bad Gateway</h1></body></html>";

        // A 2xx array answer becomes data with no error, and status and reason are passed through.
        QTest::newRow("rows") << any << 200 << QByteArray("OK") << QByteArray(R"([{"id":1}])")
                              << QByteArray(R"([[{"id":1}]])") << false << ""
                              << "" << 200 << "OK";
        QTest::newRow("empty body") << any << 201 << QByteArray("Created") << QByteArray()
                                    << QByteArray("<nothing>") << false << ""
                                    << "" << 201 << "Created";
        // A 2xx body that is not JSON gives an error whose message is the raw body; the status
        // stays 200.
        QTest::newRow("success that is not JSON")
            << any << 200 << QByteArray("OK") << QByteArray("hello") << QByteArray("<nothing>") << true << ""
            << "hello" << 200 << "OK";
        QTest::newRow("delete answered 204") << any << 204 << QByteArray("No Content") << QByteArray()
                                             << QByteArray("<nothing>") << false << ""
                                             << "" << 204 << "No Content";
        QTest::newRow("maybeSingle, no row")
            << maybe << 200 << QByteArray("OK") << QByteArray("[]") << QByteArray("<nothing>") << false << ""
            << "" << 200 << "OK";
        QTest::newRow("maybeSingle, one row")
            << maybe << 200 << QByteArray("OK") << QByteArray(R"([{"id":"a"}])")
            << QByteArray(R"([{"id":"a"}])") << false << ""
            << "" << 200 << "OK";
        // Two rows for maybeSingle turn the 200 into a 406 Not Acceptable error with the PGRST116
        // code on the client side.
        QTest::newRow("maybeSingle, two rows")
            << maybe << 200 << QByteArray("OK") << two << QByteArray("<nothing>") << true << "PGRST116"
            << "JSON object requested, multiple (or no) rows returned" << 406 << "Not Acceptable";
        // An error object's code and message are copied, and the status stays as the server sent
        // it.
        QTest::newRow("backend error object")
            << any << 400 << QByteArray("Bad Request")
            << QByteArray(R"({"code":"23514","message":"new row violates check","details":"d","hint":null})")
            << QByteArray("<nothing>") << true << "23514"
            << "new row violates check" << 400 << "Bad Request";
        // A non-JSON error body, such as an HTML page, becomes the message unchanged.
        QTest::newRow("HTML error page")
            << any << 502 << QByteArray("Bad Gateway") << html << QByteArray("<nothing>") << true << ""
            << QString::fromUtf8(html) << 502 << "Bad Gateway";
        // JSON that is not an object still marks a failure, but gives empty code and message.
        QTest::newRow("other JSON as error")
            << any << 409 << QByteArray("Conflict") << QByteArray(R"("busy")") << QByteArray("<nothing>")
            << true << ""
            << "" << 409 << "Conflict";
        QTest::newRow("empty error body") << any << 500 << QByteArray("Internal Server Error") << QByteArray()
                                          << QByteArray("<nothing>") << true << ""
                                          << "" << 500 << "Internal Server Error";
        // A 404 that carries an array is reported as a 200 success with an empty array, and the
        // rows sent are dropped.
        QTest::newRow("404 with an array is an empty success")
            << any << 404 << QByteArray("Not Found") << QByteArray(R"([{"x":1}])") << QByteArray("[[]]")
            << false << ""
            << "" << 200 << "OK";
        // A 404 with no body is reported as 204 No Content with no error.
        QTest::newRow("404 with nothing is no content")
            << any << 404 << QByteArray("Not Found") << QByteArray() << QByteArray("<nothing>") << false << ""
            << "" << 204 << "No Content";
        // Turning JSON into values recurses once a level: an answer this deep would overflow the stack.
        const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
        // Past the nesting limit the body is not parsed at all, so it becomes the message as for
        // any non-JSON text.
        QTest::newRow("success nested 100000 deep is not JSON")
            << any << 200 << QByteArray("OK") << deep << QByteArray("<nothing>") << true << ""
            << QString::fromLatin1(deep) << 200 << "OK";
        QTest::newRow("error nested 100000 deep is not JSON")
            << any << 400 << QByteArray("Bad Request") << deep << QByteArray("<nothing>") << true << ""
            << QString::fromLatin1(deep) << 400 << "Bad Request";
        // A 404 carrying an error object stays a failure with status 404, unlike the array case
        // above.
        QTest::newRow("404 with an error object")
            << any << 404 << QByteArray("Not Found") << QByteArray(R"({"code":"42P01","message":"no table"})")
            << QByteArray("<nothing>") << true << "42P01"
            << "no table" << 404 << "Not Found";
    }

    void answer()
    {
        QFETCH(RestExpectation, expectation);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, data);
        QFETCH(bool, failed);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(int, resultStatus);
        QFETCH(QString, resultStatusText);

        RestFixture fixture;
        fixture.peer.enqueue(ScriptedHttpPeer::json(status, body, reason));
        // Every row reads table T; only the MaybeSingle rows add the row-count check.
        RestRequest request = fixture.client.from("T").select("id");
        if (expectation == RestExpectation::MaybeSingle)
            request.maybeSingle();
        Outcome<RestResult> outcome(request.send());
        QVERIFY(fixture.finish(outcome));

        const RestResult& result = outcome.value();
        QCOMPARE(jsonText(result.data), data);
        QCOMPARE(result.error.has_value(), failed);
        if (failed) {
            QCOMPARE(result.error->code, code);
            QCOMPARE(result.error->message, message);
        }
        QCOMPARE(result.status, resultStatus);
        QCOMPARE(result.statusText, resultStatusText);
    }

    // The row-count error's details name how many rows came (here 3), and no hint is set.
    void tooManyRowsNamesTheCount()
    {
        RestFixture fixture;
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, R"([{"id":1},{"id":2},{"id":3}])"));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").maybeSingle().send());
        QVERIFY(fixture.finish(outcome));
        QVERIFY(outcome.value().error->details.value_or(QString()).contains(u'3'));
        QVERIFY(!outcome.value().error->hint);
    }

    void readsAreRepeatedAfterBackoff_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("503") << 503;
        QTest::newRow("520") << 520;
    }

    // Three busy answers then a success: the waits double from 1000 ms, and only the repeated
    // attempts carry X-Retry-Count from "1" up.
    void readsAreRepeatedAfterBackoff()
    {
        QFETCH(int, status);
        RestFixture fixture(QStringLiteral("tok"));
        for (int i = 0; i < 3; ++i)
            fixture.peer.enqueue(ScriptedHttpPeer::json(status, "busy", "Unavailable"));
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, R"([{"id":4}])"));

        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(jsonText(outcome.value().data), QByteArray(R"([[{"id":4}]])"));
        QCOMPARE(outcome.value().status, 200);
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, 1000, 3000, 7000}));
        // The first attempt has no X-Retry-Count header at all, which is why the list holds
        // optionals.
        QList<std::optional<QByteArray>> retryCounts;
        for (const auto& request : fixture.peer.requests())
            retryCounts.append(request.header("X-Retry-Count"));
        QCOMPARE(retryCounts, (QList<std::optional<QByteArray>>{std::nullopt, "1", "2", "3"}));
    }

    // After kMaxRetries repeats, the fourth busy answer is returned as the result, with its JSON
    // message as the error.
    void aFourthBusyAnswerIsTheResult()
    {
        RestFixture fixture;
        for (int i = 0; i < 4; ++i)
            fixture.peer.enqueue(
                ScriptedHttpPeer::json(503, R"({"message":"still busy"})", "Service Unavailable"));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(outcome.value().status, 503);
        QCOMPARE(outcome.value().statusText, QStringLiteral("Service Unavailable"));
        QCOMPARE(outcome.value().error->message, QStringLiteral("still busy"));
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, 1000, 3000, 7000}));
        QCOMPARE(fixture.peer.requests().size(), 4);
    }

    void retryAfterReplacesTheBackoff_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<qint64>("wait");
        // Retry-After replaces the doubling wait for that attempt. Only the leading whole seconds
        // count, so "2.5" gives 2000 ms. There is no cap, and a date form gives a wait of 0.
        QTest::newRow("0: at once") << QByteArray("0") << qint64(0);
        QTest::newRow("whole seconds") << QByteArray("3") << qint64(3000);
        QTest::newRow("leading whole number") << QByteArray("2.5") << qint64(2000);
        QTest::newRow("no upper limit") << QByteArray("120") << qint64(120000);
        QTest::newRow("not a number") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << qint64(0);
    }

    void retryAfterReplacesTheBackoff()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(qint64, wait);
        RestFixture fixture;
        auto busy = ScriptedHttpPeer::json(503, "", "Service Unavailable");
        busy.headers.append({"Retry-After", retryAfter});
        fixture.peer.enqueue(busy);
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, "[]"));

        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        if (wait == 0) {
            // With a zero wait the repeat needs no clock time, so the event loop is pumped without
            // advancing the manual clock.
            QTRY_VERIFY(outcome.done()); // no clock time passes at all
        } else {
            QVERIFY(fixture.finish(outcome));
        }
        QCOMPARE(outcome.value().status, 200);
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, wait}));
    }

    // Longer than a timer can run in one go.
    void aLongRetryAfterIsWaitedInFull()
    {
        // 40 days is 3,456,000,000 ms, which is more than a signed 32-bit millisecond count can
        // hold.
        constexpr qint64 kWaitMs = 40LL * 24 * 3600 * 1000;
        RestFixture fixture;
        auto busy = ScriptedHttpPeer::json(503, "", "Service Unavailable");
        busy.headers.append({"Retry-After", QByteArray::number(kWaitMs / 1000)});
        fixture.peer.enqueue(busy);
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, "[]"));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        // The first attempt must have been answered and the wait armed before the clock is moved.
        QTRY_COMPARE(fixture.clock.activeTimerCount(), 1);

        // One millisecond short of the wait, there must still be only the first attempt.
        fixture.clock.advance(kWaitMs - 1);
        QCOMPARE(fixture.attemptTimes.size(), 1);
        fixture.clock.advance(1);
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, kWaitMs}));
        QTRY_VERIFY(outcome.done());
        QCOMPARE(outcome.value().status, 200);
    }

    void writesAreNeverRepeated_data()
    {
        QTest::addColumn<BuildRequest>("build");
        QTest::addColumn<bool>("dropped"); // else answered 503
        // Each builder yields a write: PATCH with a filter, an rpc POST, and DELETE.
        const BuildRequest patch = [](RestClient& c) {
            return c.from("T").update({{"hours", 1}}).eq("id", "1");
        };
        const BuildRequest post = [](RestClient& c) {
            return c.rpc("stop_timer");
        };
        const BuildRequest remove = [](RestClient& c) {
            return c.from("T").deleteRows().eq("id", "1");
        };
        QTest::newRow("PATCH answered 503") << patch << false;
        QTest::newRow("POST answered 503") << post << false;
        QTest::newRow("DELETE answered 503") << remove << false;
        QTest::newRow("PATCH dropped") << patch << true;
        QTest::newRow("POST dropped") << post << true;
    }

    void writesAreNeverRepeated()
    {
        QFETCH(BuildRequest, build);
        QFETCH(bool, dropped);
        RestFixture fixture;
        // Every request gets the same answer, so a repeated write would show up as a second
        // recorded request.
        fixture.peer.setHandler([dropped](const ScriptedHttpPeer::Request&) {
            return dropped ? ScriptedHttpPeer::drop()
                           : ScriptedHttpPeer::json(503, R"({"message":"busy"})", "Service Unavailable");
        });
        Outcome<RestResult> outcome(build(fixture.client).send());
        QTRY_VERIFY(outcome.done());

        // One attempt and no timer armed means no retry was even scheduled.
        QCOMPARE(fixture.attemptTimes.size(), 1);
        QCOMPARE(fixture.clock.activeTimerCount(), 0);
        if (dropped) {
            QCOMPARE(outcome.value().status, 0);
            QVERIFY(outcome.value().error->message.startsWith(QLatin1String("RemoteHostClosedError: ")));
            QCOMPARE(fixture.peer.requests().size(), 1);
        } else {
            QCOMPARE(outcome.value().status, 503);
            QCOMPARE(outcome.value().error->message, QStringLiteral("busy"));
            QCOMPARE(fixture.peer.requests().size(), 1);
        }
    }

    // The token is read again on each attempt, so a sign-out during the backoff wait takes effect
    // on the repeat.
    void everyAttemptAsksForTheTokenAgain()
    {
        RestFixture fixture(QStringLiteral("old-token"));
        fixture.peer.enqueue(ScriptedHttpPeer::json(503, "", "Service Unavailable"));
        fixture.peer.enqueue(ScriptedHttpPeer::json(200, "[]"));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QTRY_COMPARE(fixture.clock.activeTimerCount(), 1);
        // Clearing the token while the retry timer runs makes the second attempt go out signed
        // out.
        fixture.token = std::nullopt; // signed out while the read waited
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(fixture.peer.requests().size(), 2);
        QCOMPARE(fixture.peer.requests()[0].header("Authorization"),
                 std::optional<QByteArray>("Bearer old-token"));
        QCOMPARE(fixture.peer.requests()[1].header("Authorization"),
                 std::optional<QByteArray>("Bearer " + kKey));
        QCOMPARE(fixture.peer.requests()[1].header("apikey"), std::optional<QByteArray>(kKey));
    }

    // A redirect to another origin would carry the access token there.
    void redirectsStayOnTheOrigin()
    {
        // A second peer stands for the other origin; it must never receive a request.
        ScriptedHttpPeer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setHandler(
            [](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        RestFixture fixture(QStringLiteral("secret-token"));
        auto moved = ScriptedHttpPeer::json(302, "", "Found");
        moved.headers.append({"Location", elsewhere.url().toEncoded() + "/rest/v1/T"});
        fixture.peer.enqueue(moved);
        Outcome<RestResult> outcome(fixture.client.rpc("stop_timer").send());
        QTRY_VERIFY(outcome.done());

        // The 302 is returned as the result rather than followed, and it does not count as ok.
        QCOMPARE(outcome.value().status, 302);
        QVERIFY(!outcome.value().ok());
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void transportFailureOfAWriteIsTheResultAtOnce()
    {
        // closedPort() gives a port with nothing listening, so the connection is refused.
        RestFixture fixture(std::nullopt, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        Outcome<RestResult> outcome(fixture.client.rpc("stop_timer").send());
        QTRY_VERIFY(outcome.done());

        const RestResult& result = outcome.value();
        QCOMPARE(result.status, 0);
        QCOMPARE(result.statusText, QString());
        QVERIFY(!result.data);
        QCOMPARE(result.error->code, QString());
        QCOMPARE(result.error->message, QStringLiteral("ConnectionRefusedError: Connection refused"));
        QVERIFY(result.error->details.value_or(QString()).contains(QLatin1String("/rest/v1/rpc/stop_timer")));
        // The hint of a transport error is an empty string rather than absent.
        QCOMPARE(result.error->hint, std::optional<QString>(QString()));
        QCOMPARE(fixture.attemptTimes.size(), 1);
        QCOMPARE(fixture.clock.activeTimerCount(), 0);
    }

    // The answer is held back 10 s, so the read is still in flight when shutDown is called.
    void shutDownEndsRequestsInFlightAndLaterOnes()
    {
        RestFixture fixture;
        auto slow = ScriptedHttpPeer::json(200, "[]");
        slow.delayMs = 10'000;
        fixture.peer.enqueue(slow);
        Outcome<RestResult> inFlight(fixture.client.from("T").select("id").send());
        QTRY_COMPARE(fixture.peer.requests().size(), 1);

        fixture.client.shutDown();
        // At once, with no retry of the read and no timer left waiting.
        QVERIFY(inFlight.done());
        QCOMPARE(inFlight.value().status, 0);
        QCOMPARE(inFlight.value().error->message,
                 QStringLiteral("FetchError: The backend client was shut down"));
        QCOMPARE(fixture.clock.activeTimerCount(), 0);

        // Sends after shutDown finish at once with the same error, and the peer count stays at 1.
        Outcome<RestResult> later(fixture.client.rpc("stop_timer").send());
        QVERIFY(later.done());
        QCOMPARE(later.value().error->message,
                 QStringLiteral("FetchError: The backend client was shut down"));
        QCOMPARE(fixture.peer.requests().size(), 1);
    }

    // A refused connection on a read follows the same backoff as a busy answer, and the last
    // failure is the result.
    void transportFailureOfAReadIsRetried()
    {
        RestFixture fixture(std::nullopt, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(outcome.value().status, 0);
        QCOMPARE(outcome.value().error->message,
                 QStringLiteral("ConnectionRefusedError: Connection refused"));
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, 1000, 3000, 7000}));
    }

    // A connection closed after the request and before any answer: Qt's HTTP layer may send a read once
    // more on a new connection by itself; our own attempts are the ones that carry a new X-Retry-Count after
    // a wait.
    void droppedConnections()
    {
        RestFixture fixture;
        fixture.peer.setHandler([](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::drop(); });
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(outcome.value().status, 0);
        QVERIFY(outcome.value().error->message.startsWith(QLatin1String("RemoteHostClosedError: ")));
        QCOMPARE(fixture.attemptOffsets(), (QList<qint64>{0, 1000, 3000, 7000}));
        QList<QByteArray> retryCounts;
        // Consecutive requests with equal counts are merged, since Qt's own resend repeats the
        // header unchanged.
        for (const auto& request : fixture.peer.requests()) {
            const QByteArray count = request.header("X-Retry-Count").value_or("0");
            if (retryCounts.isEmpty() || retryCounts.last() != count)
                retryCounts.append(count);
        }
        QCOMPARE(retryCounts, (QList<QByteArray>{"0", "1", "2", "3"}));
    }

    // Qt's HTTP layer sends a request once more by itself when the connection closes after the request went
    // out and before an answer came. A write must not reach the server twice that way: neither on a new
    // connection, nor after a read had left a connection open, nor on a connection that a server which does
    // not heed "Connection: close" kept open after an earlier write.
    void aWriteReachesTheServerAtMostOnce_data()
    {
        QTest::addColumn<BuildRequest>("build");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("before"); // what went out first: nothing, a read or a write
        // Each entry holds a row name, a builder and the method expected on the wire.
        const QList<std::tuple<const char*, BuildRequest, QByteArray>> writes = {
            {"POST",
             [](RestClient& c) {
                 return c.rpc("start_new_timer", {{"p_project_id", "p1"}});
             },
             "POST"},
            {"PATCH",
             [](RestClient& c) {
                 return c.from("T").update({{"hours", 1}}).eq("id", "1");
             },
             "PATCH"},
            {"DELETE", [](RestClient& c) { return c.from("T").deleteRows().eq("id", "1"); }, "DELETE"},
        };
        // Each write gets three rows, one for each thing that may have gone out before it.
        for (const auto& [name, build, method] : writes) {
            QTest::addRow("%s on a new connection", name) << build << method << QByteArray();
            QTest::addRow("%s after a read", name) << build << method << QByteArray("read");
            QTest::addRow("%s on a connection kept alive after a write", name)
                << build << method << QByteArray("write");
        }
    }

    void aWriteReachesTheServerAtMostOnce()
    {
        QFETCH(BuildRequest, build);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, before);
        RestFixture fixture(QStringLiteral("access-token"));
        // A copy sent again would get this answer and pass for a success.
        fixture.peer.setHandler(
            [](const ScriptedHttpPeer::Request&) { return ScriptedHttpPeer::json(200, "[]"); });
        // An optional first request sets up what the connection pool holds before the write under
        // test.
        if (!before.isEmpty()) {
            Outcome<RestResult> first(before == "read" ? fixture.client.from("T").select("id").send()
                                                       : build(fixture.client).send());
            QVERIFY(fixture.finish(first));
            QVERIFY(first.value().ok());
        }
        // The number of earlier requests marks where this write's requests begin in the peer's
        // list.
        const qsizetype earlier = fixture.peer.requests().size();
        // The next answer is a drop, which closes the connection after the request arrives and
        // before any answer.
        fixture.peer.enqueue(ScriptedHttpPeer::drop());
        Outcome<RestResult> outcome(build(fixture.client).send());
        QVERIFY(fixture.finish(outcome));

        const QList<ScriptedHttpPeer::Request> sent = fixture.peer.requests().mid(earlier);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, method);
        QCOMPARE(outcome.value().status, 0);
        QVERIFY2(outcome.value().error->message.startsWith(QLatin1String("RemoteHostClosedError: ")),
                 qPrintable(outcome.value().error->message));
        // The earlier request made one attempt, and the write must add exactly one more.
        QCOMPARE(fixture.attemptTimes.size(), int(earlier) + 1);
        if (before == "read") // writes never take a connection that reads left open
            QVERIFY(sent.first().connection != fixture.peer.requests().first().connection);
        if (before == "write") // the case the body guards: Qt did reuse that connection
            QCOMPARE(sent.first().connection, fixture.peer.requests().first().connection);
    }

    // A request that is accepted and never answered (a connection stalled by suspend and resume) ends at the
    // transfer deadline as a transport failure: a read is then repeated like after any other, a write is not.
    void anUnansweredAttemptEndsAtTheDeadline_data()
    {
        QTest::addColumn<BuildRequest>("build");
        QTest::addColumn<int>("attempts");
        QTest::newRow("read") << BuildRequest([](RestClient& c) { return c.from("T").select("id"); })
                              << 1 + RestClient::kMaxRetries;
        QTest::newRow("write") << BuildRequest([](RestClient& c) { return c.rpc("stop_timer"); }) << 1;
    }

    void anUnansweredAttemptEndsAtTheDeadline()
    {
        QFETCH(BuildRequest, build);
        QFETCH(int, attempts);
        using namespace std::chrono_literals;
        // A 100 ms transfer deadline, so the stalled answers below end quickly.
        RestFixture fixture(std::nullopt, {}, kTestKey, 100ms);
        fixture.peer.setHandler([](const ScriptedHttpPeer::Request&) {
            auto stalled = ScriptedHttpPeer::json(200, "[]");
            // 600 s is far past the deadline, so no answer ever arrives in time.
            stalled.delayMs = 600'000;
            return stalled;
        });
        Outcome<RestResult> outcome(build(fixture.client).send());
        QVERIFY(fixture.finish(outcome));

        QCOMPARE(outcome.value().status, 0);
        QCOMPARE(outcome.value().error->message,
                 QStringLiteral("TimeoutError: No answer within 0.1 seconds"));
        QCOMPARE(fixture.attemptTimes.size(), attempts);
        QCOMPARE(fixture.peer.requests().size(), attempts);
    }

    // No answer is held in memory past the cap, whether its length is declared or it just keeps coming; such
    // an answer is not asked for again either.
    void anAnswerLargerThanTheCapIsNotRead_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("declared length") << true;
        QTest::newRow("streamed until the connection closes") << false;
    }

    void anAnswerLargerThanTheCapIsNotRead()
    {
        QFETCH(bool, declared);
        // One byte over kMaxAnswerBytes.
        const QByteArray huge(HttpTransport::kMaxAnswerBytes + 1, ' ');
        QTcpServer streamer;
        QVERIFY(streamer.listen(QHostAddress::LocalHost));
        // This raw server sends no Content-Length and ends the body by closing, so the cap must
        // apply while reading.
        connect(&streamer, &QTcpServer::newConnection, &streamer, [&streamer, &huge] {
            QTcpSocket* socket = streamer.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &huge] {
                socket->readAll();
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
                socket->write(huge);
                socket->write("]");
                socket->disconnectFromHost();
            });
        });
        // With a declared length the scripted peer is used; otherwise the client points at the raw
        // server.
        RestFixture fixture(std::nullopt,
                            declared ? QString()
                                     : QStringLiteral("http://127.0.0.1:%1").arg(streamer.serverPort()));
        if (declared)
            fixture.peer.enqueue(ScriptedHttpPeer::json(200, "[" + huge + "]"));
        Outcome<RestResult> outcome(fixture.client.from("T").select("id").send());
        QVERIFY(fixture.finish(outcome, 30'000));

        // The status of the oversized answer is kept, but the body is dropped and the answer is
        // not fetched again.
        QCOMPARE(outcome.value().status, 200);
        QVERIFY(!outcome.value().data);
        QCOMPARE(outcome.value().error->message, QStringLiteral("The answer is larger than 16 MiB."));
        QCOMPARE(fixture.attemptTimes.size(), 1);
    }

    void answersArriveInTheirOwnOrder()
    {
        RestFixture fixture;
        fixture.peer.setHandler([](const ScriptedHttpPeer::Request& request) {
            // mid(9) strips "/rest/v1/", so each answer echoes its table name. Example:
            // "/rest/v1/fast" answers ["fast"].
            auto response = ScriptedHttpPeer::json(200, "[\"" + request.path().mid(9) + "\"]");
            if (request.path().endsWith("/slow"))
                response.delayMs = 300;
            return response;
        });
        Outcome<RestResult> slow(fixture.client.from("slow").select("id").send());
        Outcome<RestResult> fast(fixture.client.from("fast").select("id").send());
        // The fast read, sent second, finishes while the delayed one is still waiting, so answers
        // are not queued behind each other.
        QTRY_VERIFY(fast.done());
        QVERIFY(!slow.done());
        QTRY_VERIFY(slow.done());
        QCOMPARE(jsonText(slow.value().data), QByteArray(R"([["slow"]])"));
        QCOMPARE(jsonText(fast.value().data), QByteArray(R"([["fast"]])"));
    }
};

QTEST_GUILESS_MAIN(TestRestClient)
#include "test_rest_client.moc"
