/*
 * Tests AuthApi against a ScriptedHttpPeer on a local port. The peer answers from a queue, or from
 * a handler once the queue is empty, and records each request's method, target, headers, body and
 * connection. init gives every test a fresh peer and API, and cleanup drops the API before the
 * peer. Calls run to completion through QCoro::waitFor, and a ManualClock sets the time from which
 * expires_at is derived. The cases cover the URLs built, the exact bytes of each exchange, how
 * refusals and broken answers map to AuthError kinds, statuses and codes, the transfer deadline,
 * the size cap, redirects, and that no POST reaches the service twice.
 */
#include "ui/backend/ClientInfo.h"
#include "ui/session/AuthApi.h"

#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedHttpPeer.h"

#include <QTest>

using namespace velmora;
using velmora::testing::ManualClock;
using velmora::testing::ScriptedHttpPeer;
using Headers = QList<QPair<QByteArray, QByteArray>>;
using Kind = AuthError::Kind;

// QTest data columns and QFETCH accept only registered metatypes, so each non-builtin column type
// is declared here.
Q_DECLARE_METATYPE(Headers)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(AuthError::Kind)

namespace {

// Sent as the apikey header, and as the bearer of the exchanges that carry no access token.
const QByteArray kKey = "sb_publishable_TestKeyTestKeyTestKeyTestKey0000";

// The headers this client sets, in the order sent; the ones Qt adds on its own are left out.
Headers ownHeaders(const ScriptedHttpPeer::Request& request)
{
    // Header names are compared in lowercase, because the peer keeps them in whatever case they
    // arrived.
    static const QList<QByteArray> qtOwn = {
        "host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};
    Headers own;
    for (const auto& header : request.headers)
        if (!qtOwn.contains(header.first.toLower()))
            own.append(header);
    return own;
}

// The exact list this client is expected to send, in order. Content-Type appears only on POSTs,
// followed by apikey, Authorization, client info and the API version. The bearer is the key for
// token exchanges and the access token for user lookup and logout.
Headers commonHeaders(const QByteArray& bearer, bool post)
{
    Headers headers;
    if (post)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json;charset=UTF-8")));
    headers.append(qMakePair(QByteArray("apikey"), QByteArray(kKey)));
    headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer)));
    headers.append(qMakePair(QByteArray("X-Client-Info"), QByteArray(clientInfoHeader())));
    headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
    return headers;
}

} // namespace

// Every request goes to the peer that init creates, so the answers each test queues reach only
// that test's calls.
class TestAuthApi : public QObject {
    Q_OBJECT

    ScriptedHttpPeer* peer = nullptr;
    // Never advanced here. Only tokenAnswerBecomesTheRecordInReceivedOrder sets it, which fixes
    // the time used for expires_at.
    ManualClock clock;
    std::unique_ptr<AuthApi> api;

private slots:
    void init()
    {
        // A new peer per test, so no queued answer, handler or recorded request carries over into
        // the next one.
        peer = new ScriptedHttpPeer(this);
        QVERIFY(peer->listen());
        // Uses the same key that commonHeaders expects in apikey and in the bearer.
        api = std::make_unique<AuthApi>(peer->url(), QString::fromLatin1(kKey), clock);
    }
    void cleanup()
    {
        api.reset();
        delete peer;
    }

    // A trailing slash is dropped, any path is kept, and /auth/v1 is appended to the result.
    void baseUrlEndsInAuthV1_data()
    {
        QTest::addColumn<QString>("projectUrl");
        QTest::addColumn<QString>("base");
        QTest::newRow("origin") << "http://127.0.0.1:54321"
                                << "http://127.0.0.1:54321/auth/v1";
        QTest::newRow("trailing slash") << "https://abc.example.co/"
                                        << "https://abc.example.co/auth/v1";
        QTest::newRow("with a path") << "https://example.co/proxy"
                                     << "https://example.co/proxy/auth/v1";
    }
    void baseUrlEndsInAuthV1()
    {
        QFETCH(QString, projectUrl);
        QFETCH(QString, base);
        // Needs no key and sends nothing; it only builds the base URL.
        QCOMPARE(AuthApi(QUrl(projectUrl), QString(), clock).baseUrl(), base);
    }

    // Expects the parameters in a fixed order: provider, redirect_to, code_challenge, then
    // code_challenge_method, which is always s256 in lowercase.
    void authorizeUrlHasItsFourParametersInOrder()
    {
        const AuthApi local(QUrl("http://127.0.0.1:54321"), QString(), clock);
        QCOMPARE(
            local.authorizeUrl("google", "http://localhost:14180/auth/callback",
                               "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
            QString(
                "http://127.0.0.1:54321/auth/v1/authorize?provider=google"
                "&redirect_to=http%3A%2F%2Flocalhost%3A14180%2Fauth%2Fcallback"
                "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=s256"));
        // Escaped as a URI component: the marks stay, reserved characters and spaces do not.
        QCOMPARE(local.authorizeUrl("a b&c", "x?y=!*'()~", "c"),
                 QString("http://127.0.0.1:54321/auth/v1/authorize?provider=a%20b%26c"
                         "&redirect_to=x%3Fy%3D!*'()~&code_challenge=c&code_challenge_method=s256"));
    }

    // Each row names the call to make and the request it must produce. In the exchange body, the
    // quote inside the verifier v"1 must come out JSON-escaped as \".
    void exchangesGoOutByteForByte_data()
    {
        QTest::addColumn<QByteArray>("exchange");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("exchange code")
            << QByteArray("exchange") << QByteArray("POST") << QByteArray("/auth/v1/token?grant_type=pkce")
            << commonHeaders(kKey, true)
            << QByteArray("{\"auth_code\":\"c-1\",\"code_verifier\":\"v\\\"1\"}");
        QTest::newRow("refresh") << QByteArray("refresh") << QByteArray("POST")
                                 << QByteArray("/auth/v1/token?grant_type=refresh_token")
                                 << commonHeaders(kKey, true) << QByteArray(R"({"refresh_token":"r-1"})");
        QTest::newRow("get user") << QByteArray("user") << QByteArray("GET") << QByteArray("/auth/v1/user")
                                  << commonHeaders("a-1", false) << QByteArray();
        QTest::newRow("logout") << QByteArray("logout") << QByteArray("POST")
                                << QByteArray("/auth/v1/logout?scope=global") << commonHeaders("a-1", true)
                                << QByteArray();
    }
    void exchangesGoOutByteForByte()
    {
        QFETCH(QByteArray, exchange);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, body);
        // One canned 200 answer serves all four calls, because only the outgoing request is
        // checked and the result is discarded.
        peer->enqueue(ScriptedHttpPeer::json(200, R"({"id":"u"})"));
        if (exchange == "exchange")
            QCoro::waitFor(api->exchangeCode("c-1", "v\"1"));
        else if (exchange == "refresh")
            QCoro::waitFor(api->refresh("r-1"));
        else if (exchange == "user")
            QCoro::waitFor(api->getUser("a-1"));
        else
            QCoro::waitFor(api->logout("a-1"));
        // Exactly one request, so the client made no preflight request and no second attempt.
        QCOMPARE(peer->requests().size(), 1);
        const auto& request = peer->requests().first();
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QCOMPARE(ownHeaders(request), headers);
        QCOMPARE(request.body, body);
        // Content-Length must match the body's byte count. For logout the body is empty, so the
        // header must read 0 rather than be left out.
        if (method == "POST")
            QCOMPARE(request.header("Content-Length"),
                     std::optional<QByteArray>(QByteArray::number(body.size())));
    }

    // Each row gives what the peer answers, followed by the AuthError that a refresh must return
    // for it.
    void failuresAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<AuthError::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<int>>("errorStatus");
        QTest::addColumn<std::optional<QString>>("code");

        const Headers json = {{"Content-Type", "application/json"}};
        const Headers dated = {{"Content-Type", "application/json"},
                               {"X-Supabase-Api-Version", "2024-01-01"}};
        const Headers older = {{"Content-Type", "application/json"},
                               {"X-Supabase-Api-Version", "2023-12-31"}};
        const std::optional<QString> none;

        // A 5xx is a transport failure. Its message is the reason phrase when the body is not
        // JSON, HTTP 502 when the reason phrase is empty as well, and msg when the body is JSON.
        QTest::newRow("503 with HTML")
            << 503 << QByteArray("Service Unavailable") << Headers{{"Content-Type", "text/html"}}
            << QByteArray("<html>down</html>") << Kind::Transport << "Service Unavailable"
            << std::optional<int>(503) << none;
        QTest::newRow("502 without reason")
            << 502 << QByteArray() << json << QByteArray("oops") << Kind::Transport << "HTTP 502"
            << std::optional<int>(502) << none;
        QTest::newRow("500 with JSON")
            << 500 << QByteArray("Internal") << json << QByteArray(R"({"msg":"db down"})") << Kind::Transport
            << "db down" << std::optional<int>(500) << none;
        // A 4xx is a service failure, and its message comes from error_description when present.
        // msg wins over message, a msg that is not a string is skipped, and with none of these the
        // message is the body compacted.
        QTest::newRow("error and description")
            << 400 << QByteArray("Bad Request") << json
            << QByteArray(
                   R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})")
            << Kind::Service << "Invalid Refresh Token: Already Used" << std::optional<int>(400) << none;
        QTest::newRow("msg before message") << 422 << QByteArray("Unprocessable") << json
                                            << QByteArray(R"({"message":"second","msg":"first"})")
                                            << Kind::Service << "first" << std::optional<int>(422) << none;
        QTest::newRow("message when msg is no text")
            << 400 << QByteArray("Bad") << json << QByteArray(R"({"msg":7,"message":"text"})")
            << Kind::Service << "text" << std::optional<int>(400) << none;
        QTest::newRow("none of the four")
            << 400 << QByteArray("Bad") << json << QByteArray(R"({ "weird" : [1, 2] })") << Kind::Service
            << R"({"weird":[1,2]})" << std::optional<int>(400) << none;
        // With the version header at 2024-01-01, code is read: session_not_found becomes
        // SessionMissing with a fixed message and status 400, even though 403 was sent.
        QTest::newRow("dated code") << 403 << QByteArray("Forbidden") << dated
                                    << QByteArray(R"({"code":"session_not_found","msg":"Session not found"})")
                                    << Kind::SessionMissing << "Auth session missing!"
                                    << std::optional<int>(400) << none;
        // Without the version header, code is ignored and msg is used as it stands. The older
        // header dated 2023-12-31 counts as no header.
        QTest::newRow("code without version header")
            << 403 << QByteArray("Forbidden") << json
            << QByteArray(R"({"code":"session_not_found","msg":"Session not found"})") << Kind::Service
            << "Session not found" << std::optional<int>(403) << none;
        // With the older header, bad_jwt in code is ignored but error_code is kept as the code.
        // There is no msg, so the message is the compacted body.
        QTest::newRow("code with an older version")
            << 403 << QByteArray("Forbidden") << older << QByteArray(R"({"code":"bad_jwt","error_code":"x"})")
            << Kind::Service << R"({"code":"bad_jwt","error_code":"x"})" << std::optional<int>(403)
            << std::optional<QString>("x");
        // Without the header, error_code is read instead, and session_not_found there also becomes
        // SessionMissing with status 400.
        QTest::newRow("error_code without header")
            << 403 << QByteArray("Forbidden") << json
            << QByteArray(R"({"code":403,"error_code":"session_not_found","msg":"gone"})")
            << Kind::SessionMissing << "Auth session missing!" << std::optional<int>(400) << none;
        // Codes other than session_not_found are kept on a Service error along with the status
        // sent.
        QTest::newRow("dated code kept")
            << 401 << QByteArray("Unauthorized") << dated
            << QByteArray(R"({"code":"bad_jwt","msg":"invalid JWT"})") << Kind::Service << "invalid JWT"
            << std::optional<int>(401) << std::optional<QString>("bad_jwt");
        // A refusal whose body does not parse is UnreadableAnswer with no status, and the message
        // carries the parser's error.
        QTest::newRow("refusal that is not JSON")
            << 404 << QByteArray("Not Found") << json << QByteArray("nope") << Kind::UnreadableAnswer
            << "Unexpected token in JSON at position 1" << std::optional<int>() << none;
        // Turning JSON into values recurses once a level: answers this deep would overflow the stack.
        const QByteArray deep = QByteArray(100'000, '[') + QByteArray(100'000, ']');
        // The depth limit is 512 levels. A refusal that exceeds it is UnreadableAnswer with no
        // status, while a 2xx that exceeds it is Transport with status 0.
        QTest::newRow("refusal nested 100000 deep")
            << 400 << QByteArray("Bad Request") << json << R"({"error":)" + deep + "}"
            << Kind::UnreadableAnswer << "JSON nested deeper than 512 levels" << std::optional<int>() << none;
        QTest::newRow("token answer nested 100000 deep")
            << 200 << QByteArray("OK") << json
            << R"({"access_token":"a","refresh_token":"r","expires_in":60,"user":{"id":"u","x":)" + deep +
                   "}}"
            << Kind::Transport << "JSON nested deeper than 512 levels" << std::optional<int>(0) << none;
        // A successful status whose body does not parse is handled like a failed transfer, with
        // status 0.
        QTest::newRow("2xx that is not JSON")
            << 200 << QByteArray("OK") << json << QByteArray("") << Kind::Transport
            << "Unexpected end of JSON input" << std::optional<int>(0) << none;
    }
    // Every row goes through refresh, and an error must never come with a session.
    void failuresAreClassified()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, body);
        QFETCH(AuthError::Kind, kind);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, errorStatus);
        QFETCH(std::optional<QString>, code);
        // A Response built field by field, so the row's reason phrase and headers are sent exactly
        // as given.
        peer->enqueue({.status = status, .reason = reason, .headers = headers, .body = body});
        const TokenResult result = QCoro::waitFor(api->refresh("r"));
        QVERIFY(result.error);
        QCOMPARE(result.error->kind, kind);
        QCOMPARE(result.error->message, message);
        QCOMPARE(result.error->status, errorStatus);
        QCOMPARE(result.error->code, code);
        QVERIFY(!result.session);
    }

    // drop closes the connection without answering. The result must be a transport failure with
    // status 0 and a message that says something.
    void noAnswerIsATransportFailureWithStatusZero()
    {
        peer->enqueue(ScriptedHttpPeer::drop());
        const TokenResult result = QCoro::waitFor(api->refresh("r"));
        QVERIFY(result.error);
        QCOMPARE(result.error->kind, Kind::Transport);
        QCOMPARE(result.error->status, std::optional<int>(0));
        QVERIFY(!result.error->message.isEmpty());

        // Nothing must listen on port 1 of localhost, so that the connection is refused and that
        // path is covered too.
        AuthApi nowhere(QUrl("http://127.0.0.1:1"), QString(), clock);
        const UserResult user = QCoro::waitFor(nowhere.getUser("a"));
        QVERIFY(user.error && user.error->isTransport());
    }

    // Qt's HTTP layer sends a request once more by itself when the connection closes after the request went
    // out and before an answer came. A code can be exchanged once and a refresh token used once: sent twice,
    // the second copy fails the sign-in or the refresh. Neither on a new connection nor on one a server kept
    // alive after an earlier request does a POST reach the service twice.
    void everyPostReachesTheServiceAtMostOnce_data()
    {
        // Six rows: each of the three POSTs, once on a new connection and once on a connection
        // reused from an earlier request.
        QTest::addColumn<QByteArray>("exchange");
        QTest::addColumn<bool>("keptAlive");
        for (const char* exchange : {"exchange", "refresh", "logout"}) {
            QTest::addRow("%s on a new connection", exchange) << QByteArray(exchange) << false;
            QTest::addRow("%s on a kept-alive connection", exchange) << QByteArray(exchange) << true;
        }
    }
    void everyPostReachesTheServiceAtMostOnce()
    {
        QFETCH(QByteArray, exchange);
        QFETCH(bool, keptAlive);
        // Reduces each POST to its error. logout already returns an optional error.
        const auto post = [&]() -> std::optional<AuthError> {
            if (exchange == "exchange")
                return QCoro::waitFor(api->exchangeCode("c-1", "v-1")).error;
            if (exchange == "refresh")
                return QCoro::waitFor(api->refresh("r-1")).error;
            return QCoro::waitFor(api->logout("a-1"));
        };
        // A copy sent again would get this answer.
        peer->setHandler([](const ScriptedHttpPeer::Request&) {
            // Answers anything past the queue, so a resent copy would be recorded and counted
            // instead of hanging.
            return ScriptedHttpPeer::json(400, R"({"msg":"already used"})", "Bad Request");
        });
        // The first POST gets a normal answer, which leaves the connection open for the POST that
        // is then dropped.
        if (keptAlive) {
            peer->enqueue(ScriptedHttpPeer::json(400, R"({"msg":"first"})", "Bad Request"));
            QCOMPARE(post().value_or(AuthError{}).message, QStringLiteral("first"));
        }
        // After the drop, exactly one more request may arrive; a resend would make it two.
        const qsizetype earlier = peer->requests().size();
        peer->enqueue(ScriptedHttpPeer::drop());
        const std::optional<AuthError> error = post();

        QCOMPARE(peer->requests().size(), earlier + 1);
        QVERIFY(error);
        QCOMPARE(error->kind, Kind::Transport);
        QCOMPARE(error->status, std::optional<int>(0));
        // The same connection in the first and last request shows that the dropped POST really
        // went over the kept-alive connection.
        if (keptAlive)
            QCOMPARE(peer->requests().last().connection, peer->requests().first().connection);
    }

    // An exchange accepted and never answered (a stalled connection after suspend and resume) ends at the
    // transfer deadline as a transport failure, so the refresh's own retry rules apply to it.
    void anUnansweredExchangeEndsAtTheDeadline()
    {
        using namespace std::chrono_literals;
        // A 100 ms deadline against a 600 000 ms delay, so the deadline always comes first. The
        // message gives the deadline in seconds, which is how 100 ms becomes 0.1.
        AuthApi quick(peer->url(), QString::fromLatin1(kKey), clock, 100ms);
        peer->setHandler([](const ScriptedHttpPeer::Request&) {
            auto stalled = ScriptedHttpPeer::json(200, "{}");
            stalled.delayMs = 600'000;
            return stalled;
        });
        const TokenResult refreshed = QCoro::waitFor(quick.refresh("r"));
        const UserResult user = QCoro::waitFor(quick.getUser("a"));
        for (const std::optional<AuthError>& error : {refreshed.error, user.error}) {
            QVERIFY(error);
            QCOMPARE(error->kind, Kind::Transport);
            QCOMPARE(error->status, std::optional<int>(0));
            QCOMPARE(error->message, QStringLiteral("No answer within 0.1 seconds"));
        }
        // Fixes the deadline used when none is passed at 10 seconds.
        QCOMPARE(AuthApi::kTransferDeadline, 10'000ms);
    }

    // A redirect to another origin would carry the access token, or the refresh token in the body, there.
    void redirectsStayOnTheOrigin_data()
    {
        // 302 is the GET case. 307 and 308 keep the method and body, so a followed refresh would
        // resend the token.
        QTest::addColumn<QByteArray>("exchange");
        QTest::addColumn<int>("status");
        QTest::newRow("user lookup, 302") << QByteArray("user") << 302;
        QTest::newRow("refresh, 307") << QByteArray("refresh") << 307;
        QTest::newRow("refresh, 308") << QByteArray("refresh") << 308;
    }
    void redirectsStayOnTheOrigin()
    {
        QFETCH(QByteArray, exchange);
        QFETCH(int, status);
        ScriptedHttpPeer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setHandler([](const ScriptedHttpPeer::Request&) {
            return ScriptedHttpPeer::json(200, R"({"id":"u","access_token":"a","refresh_token":"r",)"
                                               R"("expires_in":60})");
        });
        // Location points at a second peer. An error, together with no request at that peer, shows
        // that neither token left the origin.
        auto moved = ScriptedHttpPeer::json(status, "", "Moved");
        moved.headers.append({"Location", elsewhere.url().toEncoded() + "/auth/v1/token"});
        peer->enqueue(moved);
        const std::optional<AuthError> error = exchange == "user"
                                                   ? QCoro::waitFor(api->getUser("secret-access")).error
                                                   : QCoro::waitFor(api->refresh("secret-refresh")).error;
        QVERIFY(error);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void anAnswerLargerThanTheCapIsNotRead()
    {
        // One byte over the cap. The message names the cap, so the body is refused instead of
        // being read in full.
        peer->enqueue(ScriptedHttpPeer::json(200, QByteArray(HttpTransport::kMaxAnswerBytes + 1, ' ')));
        const TokenResult result = QCoro::waitFor(api->refresh("r"));
        QVERIFY(result.error);
        QCOMPARE(result.error->kind, Kind::Transport);
        QCOMPARE(result.error->message, QStringLiteral("The answer is larger than 16 MiB"));
    }

    void tokenAnswerBecomesTheRecordInReceivedOrder()
    {
        // 0.6 s after a whole second T.
        const qint64 t = 1765000000;
        // 0.6 s past t rounds up to t + 1, so expires_at becomes t + 1 + 3600 = t + 3601. The
        // session keeps the members in the order received and appends expires_at last.
        clock.setNow(t * 1000 + 600);
        peer->enqueue(ScriptedHttpPeer::json(
            200, R"({"user":{"id":"u-1","email":"a@b.c"},"access_token":"at","token_type":"bearer",)"
                 R"("expires_in":3600,"refresh_token":"rt","weight":1.5})"));
        const TokenResult result = QCoro::waitFor(api->exchangeCode("c", "v"));
        QVERIFY(!result.error);
        QVERIFY(result.session);
        QCOMPARE(compactJson(*result.session),
                 QString(R"({"user":{"id":"u-1","email":"a@b.c"},"access_token":"at","token_type":"bearer",)"
                         R"("expires_in":3600,"refresh_token":"rt","weight":1.5,"expires_at":%1})")
                     .arg(t + 3601));
        // The user is the user member alone, with its members in the order received.
        QCOMPARE(compactJson(result.user.value()), QString(R"({"id":"u-1","email":"a@b.c"})"));
    }

    void tokenAnswerRules()
    {
        // 1 000 000 400 ms is 1 000 000.4 s, which rounds to 1 000 000; adding expires_in 60 gives
        // 1 000 060.
        const qint64 now = 1000000400; // rounds down
        QCOMPARE(
            compactJson(AuthApi::sessionFromTokenAnswer(
                            Json::parse(R"({"access_token":"a","refresh_token":"r","expires_in":60})"), now)
                            .value()),
            QString(R"({"access_token":"a","refresh_token":"r","expires_in":60,"expires_at":1000060})"));
        // A stated expires_at is kept as it is.
        const Json stated =
            Json::parse(R"({"expires_at":5,"access_token":"a","refresh_token":"r","expires_in":60})");
        // Kept even though 5 is long past: expires_at is not checked against now.
        QCOMPARE(AuthApi::sessionFromTokenAnswer(stated, now), std::optional<Json>(stated));
        // No session when refresh_token is missing or empty, when expires_in is zero or missing,
        // or when the answer is not an object.
        for (const char* noSession : {R"({"access_token":"a","expires_in":60})",
                                      R"({"access_token":"a","refresh_token":"","expires_in":60})",
                                      R"({"access_token":"a","refresh_token":"r","expires_in":0})",
                                      R"({"access_token":"a","refresh_token":"r"})", R"([1])"})
            QVERIFY2(!AuthApi::sessionFromTokenAnswer(Json::parse(noSession), now), noSession);

        // A user needs a string id. A numeric id, or an answer with no id at all, gives none.
        QCOMPARE(AuthApi::userFromTokenAnswer(Json::parse(R"({"id":"u","email":"e"})")),
                 std::optional<Json>(Json::parse(R"({"id":"u","email":"e"})")));
        QVERIFY(!AuthApi::userFromTokenAnswer(Json::parse(R"({"id":7})")));
        QVERIFY(!AuthApi::userFromTokenAnswer(Json::parse(R"({"access_token":"a"})")));
    }

    // A 200 without a refresh token is not an error: there is no session, but the user is still
    // returned.
    void okAnswerWithoutRefreshTokenGivesNoSession()
    {
        peer->enqueue(
            ScriptedHttpPeer::json(200, R"({"access_token":"at","expires_in":3600,"user":{"id":"u"}})"));
        const TokenResult result = QCoro::waitFor(api->exchangeCode("c", "v"));
        QVERIFY(!result.error);
        QVERIFY(!result.session);
        QVERIFY(result.user);
    }

    // Queued answers go to calls in order. The first answer wraps the user in a user member, and
    // the second one is the user itself.
    void getUserReadsTheUserMemberOrTheWholeAnswer()
    {
        peer->enqueue(ScriptedHttpPeer::json(200, R"({"user":{"id":"inner"}})"));
        peer->enqueue(ScriptedHttpPeer::json(200, R"({"id":"outer","aud":"authenticated"})"));
        QCOMPARE(stringMember(QCoro::waitFor(api->getUser("a")).user.value(), "id"),
                 std::optional<QString>("inner"));
        QCOMPARE(stringMember(QCoro::waitFor(api->getUser("a")).user.value(), "id"),
                 std::optional<QString>("outer"));
    }

    // 204 with no body and 200 with an unparseable body both count as success, because logout does
    // not parse the answer. A refusal still returns its status.
    void logoutDoesNotReadTheBody()
    {
        peer->enqueue({.status = 204, .reason = "No Content", .headers = {}, .body = {}});
        peer->enqueue(ScriptedHttpPeer::json(200, "not json"));
        QCOMPARE(QCoro::waitFor(api->logout("a")), std::optional<AuthError>());
        QCOMPARE(QCoro::waitFor(api->logout("a")), std::optional<AuthError>());
        peer->enqueue(ScriptedHttpPeer::json(401, R"({"msg":"expired"})", "Unauthorized"));
        const auto refused = QCoro::waitFor(api->logout("a"));
        QVERIFY(refused);
        QCOMPARE(refused->status, std::optional<int>(401));
    }
};

// Nothing here needs a GUI, unlike the icon tests, which need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestAuthApi)
#include "test_auth_api.moc"
