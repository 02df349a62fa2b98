// The stand-in's auth service over real HTTP and PostgreSQL: sign-in page, PKCE code exchange, refresh
// rotation, user lookup, logout and the error shapes clients rely on.
#include "tests/devstack/gateway_test_support.h"

#include <QDateTime>
#include <QTest>
#include <QUrl>

using namespace velmora::testing;

namespace {

// Headers for requests with no body: the API version header asks the service for the dated error
// shape, so failures can be checked through the string "code" field.
const Headers datedApi{{"X-Supabase-Api-Version", "2024-01-01"}};
// JSON request headers that also carry the version header, so every failing token, refresh or
// logout answer below is read as a string "code", as errorShapeFollowsTheApiVersion shows for the
// dated shape.
const Headers jsonPost{{"Content-Type", "application/json;charset=UTF-8"},
                       {"X-Supabase-Api-Version", "2024-01-01"}};

// Compact JSON text of the object, used as the request body for the token endpoints.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Adds an Authorization bearer header to a copy of the given headers (the dated GET headers by
// default); the caller's list is never changed because it is taken by value.
Headers bearer(const QString& token, Headers headers = datedApi)
{
    headers += Headers{{"Authorization", "Bearer " + token.toLatin1()}};
    return headers;
}

} // namespace

class TestGatewayAuth : public QObject {
    Q_OBJECT

private:
    // Read once when the test object is built; initTestCase checks it with VELMORA_REQUIRE_STANDIN
    // before anything below uses it.
    std::optional<StandinEnvironment> m_environment = standinEnvironment();
    // Built in initTestCase from the environment, so it is null until then; every test sends
    // through it.
    std::unique_ptr<StandinHttp> m_http;
    // Owns the database side of the tests (users and SQL), created from the environment's
    // PostgreSQL connection string and released in cleanupTestCase.
    std::unique_ptr<Fixture> m_fixture;
    // Id of the first fixture user, whose display name holds HTML special characters so the
    // sign-in page's escaping can be checked.
    QString m_ada;
    QString m_bob;

    // Trades an authorization code for a session on the PKCE grant; an empty verifier is still
    // sent, as an empty string, which is what the "no verifier" row relies on.
    HttpAnswer exchange(const QString& code, const QByteArray& verifier)
    {
        return m_http->send("POST", "/auth/v1/token?grant_type=pkce", jsonPost,
                            json({{"auth_code", code}, {"code_verifier", QString(verifier)}}));
    }

    // Refresh grant; extra headers go after the JSON ones, which lets a test add control headers
    // such as the reuse interval.
    HttpAnswer refresh(const QString& token, const Headers& extra = {})
    {
        return m_http->send("POST", "/auth/v1/token?grant_type=refresh_token", jsonPost + extra,
                            json({{"refresh_token", token}}));
    }

private slots:
    void initTestCase()
    {
        VELMORA_REQUIRE_STANDIN(m_environment);
        m_http = std::make_unique<StandinHttp>(*m_environment);
        m_fixture = std::make_unique<Fixture>(m_environment->pgConninfo);
        // Users are created once for the whole run, so every test shares these two accounts and
        // their sessions pile up across tests.
        m_ada = m_fixture->createUser("Ada <Lovelace> & Co");
        m_bob = m_fixture->createUser("Bob");
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void signInWithThePageAndExchangeTheCode()
    {
        const Pkce pkce = Pkce::make();
        // The chooser page lists the users by name; it must come back as HTML.
        const HttpAnswer page = m_http->send("GET", authorizeTarget(pkce), {}, {}, false);
        QCOMPARE(page.status, 200);
        QVERIFY(page.header("Content-Type").value_or("").startsWith("text/html"));
        // Names reach the page escaped.
        QVERIFY(page.body.contains("Ada &lt;Lovelace&gt; &amp; Co"));
        // The raw angle brackets must be missing entirely, not only present in escaped form.
        QVERIFY(!page.body.contains("<Lovelace>"));

        // Goes through the chooser for m_ada; the result is the redirect Location, which must
        // point at the loopback callback with a code in its query.
        const QString location = browserSignIn(*m_http, pkce, m_ada);
        QVERIFY2(location.startsWith(loopbackCallback + "?code="), qPrintable(location));
        const QString code = queryValue(location, "code");
        // A code shorter than 32 characters is counted as a failure, as a short code would be
        // easier to guess.
        QVERIFY(code.size() >= 32);

        // Taken before the exchange so the server's expiry can be bracketed: with before = 1000
        // and expires_in = 3600, expires_at must fall between 4600 and the clock after the answer
        // plus 3600.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const HttpAnswer answer = exchange(code, pkce.verifier);
        QCOMPARE(answer.status, 200);
        const QJsonObject session = answer.object();
        QCOMPARE(session.value("token_type").toString(), QStringLiteral("bearer"));
        const int expiresIn = session.value("expires_in").toInt();
        QVERIFY(expiresIn > 0);
        const qint64 expiresAt = session.value("expires_at").toInteger();
        QVERIFY(expiresAt >= before + expiresIn &&
                expiresAt <= QDateTime::currentSecsSinceEpoch() + expiresIn);
        QVERIFY(!session.value("refresh_token").toString().isEmpty());
        const QJsonObject user = session.value("user").toObject();
        QCOMPARE(user.value("id").toString(), m_ada);
        QCOMPARE(user.value("aud").toString(), QStringLiteral("authenticated"));
        QCOMPARE(user.value("role").toString(), QStringLiteral("authenticated"));
        QCOMPARE(user.value("user_metadata").toObject().value("full_name").toString(),
                 QStringLiteral("Ada <Lovelace> & Co"));

        // The access token's claims must agree with the session body: same subject and email, exp
        // equal to expires_at, and a lifetime exp minus iat equal to expires_in.
        const QJsonObject claims = jwtClaims(session.value("access_token").toString());
        QCOMPARE(claims.value("sub").toString(), m_ada);
        QCOMPARE(claims.value("role").toString(), QStringLiteral("authenticated"));
        QCOMPARE(claims.value("aud").toString(), QStringLiteral("authenticated"));
        QCOMPARE(claims.value("email").toString(), user.value("email").toString());
        QCOMPARE(claims.value("exp").toInteger(), expiresAt);
        QCOMPARE(claims.value("exp").toInteger() - claims.value("iat").toInteger(), qint64(expiresIn));
        QVERIFY(!claims.value("session_id").toString().isEmpty());

        // The new access token must be accepted by the user endpoint and name the same user and
        // email as the session.
        const HttpAnswer me =
            m_http->send("GET", "/auth/v1/user", bearer(session.value("access_token").toString()));
        QCOMPARE(me.status, 200);
        QCOMPARE(me.object().value("id").toString(), m_ada);
        QCOMPARE(me.object().value("email").toString(), user.value("email").toString());
    }

    void autoSignInRedirectsAtOnce()
    {
        const Pkce pkce = Pkce::make();
        // Reads m_bob's email straight from the database (first row, first column), since the
        // fixture only returns the id.
        const QString email =
            m_fixture->sql()
                .exec("select email from auth.users where id = $1::uuid", {m_bob.toStdString()})
                .text(0, 0)
                .c_str();
        // With auto_sign_in the authorize step skips the page and answers 302 straight away; the
        // code in its Location must then exchange for m_bob's session.
        const HttpAnswer answer =
            m_http->send("GET", authorizeTarget(pkce) + "&auto_sign_in=" + encoded(email), {}, {}, false);
        QCOMPARE(answer.status, 302);
        const QString code = queryValue(QString::fromUtf8(*answer.header("Location")), "code");
        const HttpAnswer session = exchange(code, pkce.verifier);
        QCOMPARE(session.status, 200);
        QCOMPARE(session.object().value("user").toObject().value("id").toString(), m_bob);
    }

    void codeExchangeFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("wrong verifier") << "wrong verifier" << 403 << "bad_code_verifier";
        QTest::newRow("code used twice") << "reused" << 404 << "flow_state_not_found";
        QTest::newRow("unknown code") << "unknown" << 404 << "flow_state_not_found";
        QTest::newRow("no verifier") << "no verifier" << 400 << "validation_failed";
    }

    void codeExchangeFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        const Pkce pkce = Pkce::make();
        // Every row starts from a fresh, valid sign-in; the branches below then spoil one thing
        // each before the final exchange.
        QString code = queryValue(browserSignIn(*m_http, pkce, m_ada), "code");
        QByteArray verifier = pkce.verifier;
        // "wrong verifier" uses another PKCE pair's verifier; "reused" spends the code once
        // successfully first; "unknown" swaps in a code the service never issued; "no verifier"
        // empties it.
        if (kind == "wrong verifier")
            verifier = Pkce::make().verifier;
        else if (kind == "reused")
            QCOMPARE(exchange(code, verifier).status, 200);
        else if (kind == "unknown")
            code = "not-a-code-the-service-issued-aaaaaaaaaaa";
        else if (kind == "no verifier")
            verifier.clear();
        const HttpAnswer answer = exchange(code, verifier);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.object().value("code").toString(), errorCode);
        // Besides the status and code, every failure must carry a non-empty human message.
        QVERIFY(!answer.object().value("msg").toString().isEmpty());
        if (kind == "wrong verifier") {
            // The failed attempt used the code up: the right verifier no longer helps.
            QCOMPARE(exchange(code, pkce.verifier).status, 404);
        }
    }

    void authorizeRefusesBadRequests_data()
    {
        QTest::addColumn<QString>("target");
        // All rows come from one good target and differ from it by a single replacement; each
        // replaced text must really occur in the target, or the row would send a valid request and
        // the 400 check would fail.
        const Pkce pkce = Pkce::make();
        const QString challenge = QString::fromLatin1(pkce.challenge);
        const QString good = authorizeTarget(pkce);
        QTest::newRow("other provider") << QString(good).replace("provider=google", "provider=github");
        QTest::newRow("plain method")
            << QString(good).replace("code_challenge_method=s256", "code_challenge_method=plain");
        QTest::newRow("no challenge")
            << QString(good).replace("code_challenge=" + challenge, "code_challenge=");
        QTest::newRow("short challenge")
            << QString(good).replace("code_challenge=" + challenge, "code_challenge=abc");
        // Redirects that look like loopback but are not, or are malformed: other hosts, a host
        // name starting with localhost, user info before another host, a second loopback address,
        // a fragment, a script scheme and an empty redirect. Row names come from the redirect, so
        // each must be distinct.
        for (const QString& redirect :
             {QStringLiteral("https://evil.example/cb"), QStringLiteral("http://evil.example/cb"),
              QStringLiteral("http://localhost.evil.example/cb"),
              QStringLiteral("http://127.0.0.1@evil.example/cb"), QStringLiteral("http://127.0.0.2:14180/cb"),
              QStringLiteral("http://localhost:14180/cb#x"), QStringLiteral("javascript:alert(1)"),
              QString()})
            QTest::newRow(qPrintable("redirect " + redirect)) << authorizeTarget(pkce, redirect);
    }

    void authorizeRefusesBadRequests()
    {
        QFETCH(QString, target);
        // A refused authorize request must give a 400 with a validation error and no Location, so
        // the browser is never sent anywhere.
        const HttpAnswer answer = m_http->send("GET", target, {}, {}, false);
        QCOMPARE(answer.status, 400);
        QVERIFY(!answer.header("Location"));
        QCOMPARE(answer.object().value("error_code").toString(), QStringLiteral("validation_failed"));
    }

    void authorizeAcceptsLoopbackRedirects_data()
    {
        QTest::addColumn<QString>("redirect");
        // Loopback redirects pass whatever their port, path or query, including none at all.
        QTest::newRow("localhost") << loopbackCallback;
        QTest::newRow("127.0.0.1, other port, query") << QStringLiteral("http://127.0.0.1:9/cb?x=1");
        QTest::newRow("no port") << QStringLiteral("http://localhost/");
    }

    void authorizeAcceptsLoopbackRedirects()
    {
        QFETCH(QString, redirect);
        const HttpAnswer answer = m_http->send("GET", authorizeTarget(Pkce::make(), redirect), {}, {}, false);
        QCOMPARE(answer.status, 200);
    }

    void denyRedirectsWithAnError()
    {
        const Pkce pkce = Pkce::make();
        const HttpAnswer page = m_http->send(
            "GET", authorizeTarget(pkce, "http://127.0.0.1:14180/auth/callback?x=1"), {}, {}, false);
        // The chooser page carries its flow and state in hidden inputs; the regex pulls out a
        // field's value by its name.
        const QString html = QString::fromUtf8(page.body);
        const auto field = [&html](const QString& name) {
            return QRegularExpression(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name))
                .match(html)
                .captured(1);
        };
        // Posting the page's own flow and state with deny=1 refuses the sign-in instead of
        // choosing a user.
        const QByteArray form =
            "flow=" + field("flow").toLatin1() + "&state=" + encoded(field("state")).toLatin1() + "&deny=1";
        const HttpAnswer denied =
            m_http->send("POST", "/auth/v1/authorize/choose",
                         {{"Content-Type", "application/x-www-form-urlencoded"}}, form, false);
        QCOMPARE(denied.status, 302);
        const QString location = QString::fromUtf8(*denied.header("Location"));
        // The redirect keeps the callback's own query and appends the error after an ampersand; it
        // must carry a description and never a code.
        QVERIFY2(location.startsWith("http://127.0.0.1:14180/auth/callback?x=1&error=access_denied&"),
                 qPrintable(location));
        QVERIFY(!queryValue(location, "error_description").isEmpty());
        QVERIFY(queryValue(location, "code").isEmpty());
    }

    // The account chooser answers its own page's form as browsers post it: without Origin, with its own,
    // or with "null" (the page asks for no referrer, so browsers hide where the post came from). A forged
    // post (another site's Origin, a guessed state, a replayed form) never yields a code.
    void chooserAnswersOnlyItsOwnPagesForm_data()
    {
        // The gateway's own port, so the "own origin" rows match it exactly and the "other port"
        // row differs only in port.
        const QString port = QString::number(QUrl(m_environment->url).port());
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("status");
        // Columns: how the form is spoiled, which Origin header to send (empty means none) and the
        // status expected; only unspoiled forms from the gateway's own origin, no origin or "null"
        // get a 302.
        QTest::newRow("no Origin") << ""
                                   << "" << 302;
        QTest::newRow("own origin") << ""
                                    << "http://127.0.0.1:" + port << 302;
        QTest::newRow("own origin by name") << ""
                                            << "http://localhost:" + port << 302;
        QTest::newRow("Origin null") << ""
                                     << "null" << 302;
        QTest::newRow("wrong state") << "wrong state"
                                     << "" << 403;
        QTest::newRow("Origin null, wrong state") << "wrong state"
                                                  << "null" << 403;
        QTest::newRow("no state") << "no state"
                                  << "" << 400;
        QTest::newRow("Origin null, no state") << "no state"
                                               << "null" << 400;
        QTest::newRow("foreign origin") << ""
                                        << "https://evil.example" << 403;
        QTest::newRow("own host, other port") << ""
                                              << "http://127.0.0.1:1" << 403;
        QTest::newRow("replayed form") << "replay"
                                       << "" << 400;
        QTest::newRow("unknown account") << "account"
                                         << "" << 400;
    }

    void chooserAnswersOnlyItsOwnPagesForm()
    {
        QFETCH(QString, kind);
        QFETCH(QString, origin);
        QFETCH(int, status);
        // Each row loads a fresh chooser page, so its flow and state are new and unused.
        const HttpAnswer page = m_http->send("GET", authorizeTarget(Pkce::make()), {}, {}, false);
        const QString html = QString::fromUtf8(page.body);
        const auto field = [&html](const QString& name) {
            return QRegularExpression(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name))
                .match(html)
                .captured(1);
        };
        QString state = field("state");
        QString user = m_ada;
        Headers headers{{"Content-Type", "application/x-www-form-urlencoded"}};
        // Changes only the first character: a state starting with "A" gets "B", any other gets
        // "A", so "Q7x" becomes "A7x" and "A7x" becomes "B7x", never equal to the real state.
        if (kind == "wrong state")
            state = "A" + state.mid(1) == state ? "B" + state.mid(1) : "A" + state.mid(1);
        else if (kind == "no state")
            state.clear();
        else if (kind == "account")
            user = m_fixture->newId();
        if (!origin.isEmpty())
            headers += Headers{{"Origin", origin.toLatin1()}};
        const QByteArray form = "flow=" + field("flow").toLatin1() + "&state=" + encoded(state).toLatin1() +
                                "&user=" + user.toLatin1();
        // A replay first posts the same form once with success, then the identical second post
        // below must be refused with 400.
        if (kind == "replay")
            QCOMPARE(m_http->send("POST", "/auth/v1/authorize/choose", headers, form, false).status, 302);
        const HttpAnswer answer = m_http->send("POST", "/auth/v1/authorize/choose", headers, form, false);
        QCOMPARE(answer.status, status);
        // Accepted posts must carry a code in the redirect; refused ones must carry no Location at
        // all.
        if (status == 302)
            QVERIFY(!queryValue(QString::fromUtf8(*answer.header("Location")), "code").isEmpty());
        else
            QVERIFY(!answer.header("Location"));
    }

    void refreshRotatesAndAnswersAReuseWithinTheIntervalAlike()
    {
        const Session first = signIn(*m_http, m_ada);
        // Rotation issues a different refresh token but keeps the session: the session_id claim in
        // both access tokens must match.
        const HttpAnswer rotated = refresh(first.refreshToken);
        QCOMPARE(rotated.status, 200);
        const QString second = rotated.object().value("refresh_token").toString();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first.refreshToken);
        QCOMPARE(jwtClaims(rotated.object().value("access_token").toString()).value("session_id"),
                 jwtClaims(first.accessToken).value("session_id"));
        QCOMPARE(rotated.object().value("user").toObject().value("id").toString(), m_ada);

        // A client that lost the answer tries again with the old token: it gets the same successor.
        const HttpAnswer again = refresh(first.refreshToken);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.object().value("refresh_token").toString(), second);
        QCOMPARE(m_http->send("GET", "/auth/v1/user", bearer(again.object().value("access_token").toString()))
                     .status,
                 200);
    }

    // Two windows refreshing with the same token at the same moment both keep the session.
    void simultaneousRefreshesGetTheSameSuccessor()
    {
        const Session session = signIn(*m_http, m_ada);
        // Three refreshes with the same token go out together; all must succeed and the set of
        // returned tokens must shrink to one, which must itself still refresh.
        const QList<HttpAnswer> answers =
            m_http->sendAtOnce(3, "POST", "/auth/v1/token?grant_type=refresh_token", jsonPost,
                               json({{"refresh_token", session.refreshToken}}));
        QSet<QString> successors;
        for (const HttpAnswer& answer : answers) {
            QCOMPARE(answer.status, 200);
            successors << answer.object().value("refresh_token").toString();
        }
        QCOMPARE(successors.size(), 1);
        QCOMPARE(refresh(*successors.begin()).status, 200);
    }

    void reuseAfterTheIntervalRevokesTheSession()
    {
        const Session first = signIn(*m_http, m_ada);
        const HttpAnswer rotated = refresh(first.refreshToken);
        QCOMPARE(rotated.status, 200);
        const QString second = rotated.object().value("refresh_token").toString();
        // The control header sets the reuse interval to zero, so this second use of the old token
        // counts as reuse outside the interval.
        const HttpAnswer reuse = refresh(first.refreshToken, {{"X-Standin-Refresh-Reuse-Interval", "0"}});
        QCOMPARE(reuse.status, 400);
        QCOMPARE(reuse.object().value("code").toString(), QStringLiteral("refresh_token_already_used"));

        // Reuse revokes the whole session: the successor is unknown afterwards and even the first
        // access token is refused as having no session.
        const HttpAnswer successor = refresh(second);
        QCOMPARE(successor.status, 400);
        QCOMPARE(successor.object().value("code").toString(), QStringLiteral("refresh_token_not_found"));
        const HttpAnswer me = m_http->send("GET", "/auth/v1/user", bearer(first.accessToken));
        QCOMPARE(me.status, 403);
        QCOMPARE(me.object().value("code").toString(), QStringLiteral("session_not_found"));
    }

    void refreshFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        // An unknown token is a 400 with its own code; an empty token or a body that is not JSON
        // is a validation failure.
        QTest::newRow("unknown token")
            << QByteArray(R"({"refresh_token":"nope"})") << 400 << "refresh_token_not_found";
        QTest::newRow("empty token") << QByteArray(R"({"refresh_token":""})") << 400 << "validation_failed";
        QTest::newRow("not JSON") << QByteArray("refresh_token=x") << 400 << "validation_failed";
    }

    void refreshFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        const HttpAnswer answer =
            m_http->send("POST", "/auth/v1/token?grant_type=refresh_token", jsonPost, body);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.object().value("code").toString(), errorCode);
    }

    void globalLogoutEndsEverySessionOfTheUser()
    {
        // Two sessions for m_bob and one for m_ada; the global logout is sent from the second with
        // the JSON headers plus its bearer token.
        const Session phone = signIn(*m_http, m_bob);
        const Session laptop = signIn(*m_http, m_bob);
        const Session other = signIn(*m_http, m_ada);
        const HttpAnswer logout =
            m_http->send("POST", "/auth/v1/logout?scope=global", bearer(laptop.accessToken, jsonPost));
        QCOMPARE(logout.status, 204);
        QVERIFY(logout.body.isEmpty());
        // Both of m_bob's sessions must be gone, for access and refresh alike, while m_ada's
        // session further down still answers 200.
        for (const Session& session : {phone, laptop}) {
            const HttpAnswer me = m_http->send("GET", "/auth/v1/user", bearer(session.accessToken));
            QCOMPARE(me.status, 403);
            QCOMPARE(me.object().value("code").toString(), QStringLiteral("session_not_found"));
            QCOMPARE(refresh(session.refreshToken).object().value("code").toString(),
                     QStringLiteral("refresh_token_not_found"));
        }
        QCOMPARE(m_http->send("GET", "/auth/v1/user", bearer(other.accessToken)).status, 200);
    }

    void userRefusesBadTokens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("expired") << "expired" << 403 << "bad_jwt";
        QTest::newRow("signature changed") << "tampered" << 403 << "bad_jwt";
        QTest::newRow("publishable key") << "key" << 403 << "bad_jwt";
        QTest::newRow("no token") << "none" << 401 << "no_authorization";
    }

    void userRefusesBadTokens()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        Headers headers = datedApi;
        if (kind == "expired") {
            // The control header gives the access token a negative lifetime, so it has already
            // expired when issued; the check on expires_at confirms it.
            const Session session = signIn(*m_http, m_ada, {{"X-Standin-Access-Token-Ttl", "-10"}});
            QVERIFY(session.answer.value("expires_at").toInteger() < QDateTime::currentSecsSinceEpoch());
            headers = bearer(session.accessToken);
        } else if (kind == "tampered") {
            QString token = signIn(*m_http, m_ada).accessToken;
            QVERIFY2(token.size() > 2, "the sign-in got no token");
            // Flips the second-to-last character between A and B, which lands in the signature
            // part of the token; the last base64url character can hold unused bits, so changing it
            // might leave the signature bytes the same.
            token[token.size() - 2] = token[token.size() - 2] == 'A' ? 'B' : 'A';
            headers = bearer(token);
        } else if (kind == "key") {
            // The publishable key is not a user token and must be refused like a bad one; with no
            // Authorization at all the answer is 401 instead.
            headers = bearer(QString::fromLatin1(m_environment->key));
        }
        const HttpAnswer answer = m_http->send("GET", "/auth/v1/user", headers);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.object().value("code").toString(), errorCode);
    }

    // Dated callers get {"code": "<error code>"} and the version header back; older ones the numeric
    // code beside "error_code".
    void errorShapeFollowsTheApiVersion_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("dated");
        QTest::newRow("2024-01-01") << QByteArray("2024-01-01") << true;
        QTest::newRow("later") << QByteArray("2025-06-30") << true;
        QTest::newRow("earlier") << QByteArray("2023-12-31") << false;
        QTest::newRow("not a date") << QByteArray("latest") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }

    void errorShapeFollowsTheApiVersion()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, dated);
        const Session session = signIn(*m_http, m_ada);
        // Logging the session out locally first makes its access token fail with
        // session_not_found, the error whose shape is checked below.
        QCOMPARE(
            m_http->send("POST", "/auth/v1/logout?scope=local", bearer(session.accessToken, jsonPost)).status,
            204);
        // Built without the dated defaults so that each row alone decides whether the version
        // header is sent and with which value.
        Headers headers{{"Authorization", "Bearer " + session.accessToken.toLatin1()}};
        if (!version.isEmpty())
            headers += Headers{{"X-Supabase-Api-Version", version}};
        const HttpAnswer answer = m_http->send("GET", "/auth/v1/user", headers);
        QCOMPARE(answer.status, 403);
        const QJsonObject body = answer.object();
        QVERIFY(!body.value("msg").toString().isEmpty());
        // Dated versions get the string code and the version header echoed back with the service's
        // own value; the rest get the numeric status as "code", the string under "error_code" and
        // no version header.
        if (dated) {
            QCOMPARE(body.value("code").toString(), QStringLiteral("session_not_found"));
            QCOMPARE(answer.header("X-Supabase-Api-Version").value_or(""), QByteArray("2024-01-01"));
        } else {
            QCOMPARE(body.value("code").toInt(), 403);
            QCOMPARE(body.value("error_code").toString(), QStringLiteral("session_not_found"));
            QVERIFY(!answer.header("X-Supabase-Api-Version"));
        }
    }

    void apiKeyIsRequired_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::newRow("token") << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token";
        QTest::newRow("user") << QByteArray("GET") << "/auth/v1/user";
        QTest::newRow("logout") << QByteArray("POST") << "/auth/v1/logout?scope=global";
        QTest::newRow("table") << QByteArray("GET") << "/rest/v1/Project?select=id";
        QTest::newRow("rpc") << QByteArray("POST") << "/rest/v1/rpc/stop_timer";
    }

    void apiKeyIsRequired()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        // The first request sends no apikey header of its own and must be refused with 401 and a
        // message; the second sends the right key with one extra character and must be refused
        // too.
        const HttpAnswer missing = m_http->send(method, target, jsonPost, "{}", false);
        QCOMPARE(missing.status, 401);
        QVERIFY(!missing.object().value("message").toString().isEmpty());
        const HttpAnswer wrong = m_http->send(
            method, target, jsonPost + Headers{{"apikey", m_environment->key + "x"}}, "{}", false);
        QCOMPARE(wrong.status, 401);
    }

    void healthAnswersWithoutAKey()
    {
        // The health endpoint is the one route that answers 200 with no key, which the start test
        // also relies on to find a live gateway.
        QCOMPARE(m_http->send("GET", "/auth/v1/health", {}, {}, false).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestGatewayAuth)
#include "test_gateway_auth.moc"
