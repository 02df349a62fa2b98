// The stand-in's pure pieces: column-list parsing, the redirect allow-list, HS256 tokens, the SQL error
// statuses, the configuration file and how deep a body nests.
#include "devstack/gateway/Config.h"
#include "devstack/gateway/Crypto.h"
#include "devstack/gateway/JsonBody.h"
#include "devstack/gateway/Jwt.h"
#include "devstack/gateway/RedirectAllowList.h"
#include "devstack/gateway/RestErrors.h"
#include "devstack/gateway/SelectParser.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace velmora::standin;

namespace {

// Renders a parsed list back in a canonical form: alias:name!hint(children).
QString render(const std::vector<SelectItem>& items)
{
    // Builds the canonical text that the parse rows expect. A Star item prints as a bare "*". Any
    // other item prints as alias:name, adds !hint only when a hint was given, and an Embed item
    // renders its children recursively inside parentheses. For example, "Task(*)" comes back as
    // "Task:Task(*)", which shows that an embed written without an alias takes its name as the
    // alias.
    QStringList parts;
    for (const SelectItem& item : items) {
        if (item.kind == SelectItem::Kind::Star) {
            parts << "*";
            continue;
        }
        QString part = QString::fromStdString(item.alias) + ":" + QString::fromStdString(item.name);
        if (!item.hint.empty())
            part += "!" + QString::fromStdString(item.hint);
        if (item.kind == SelectItem::Kind::Embed)
            part += "(" + render(item.children) + ")";
        parts << part;
    }
    return parts.join(',');
}

// Signs and verifies every token below and is written to the secret file in the configuration
// tests. refusesBadConfigurations also checks that this text never shows in an error message. The
// configuration tests accept it, while a three-character secret file is refused.
const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef";

} // namespace

class TestGatewayUnits : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a column list with its canonical rendering. An empty list means all columns
    // ("*"). A bare column gets itself as its alias. Spaces around names, colons and parentheses
    // are dropped, and nesting is kept to any depth the parser allows.
    void parsesColumnLists_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("empty") << ""
                               << "*";
        QTest::newRow("columns") << "id,name"
                                 << "id:id,name:name";
        QTest::newRow("alias") << "when:date"
                               << "when:date";
        QTest::newRow("embedding")
            << "id,client:Client!Project_clientId_fkey(id,name),tasks:Task!Task_projectId_fkey(id)"
            << "id:id,client:Client!Project_clientId_fkey(id:id,name:name),tasks:Task!Task_projectId_fkey(id:"
               "id)";
        QTest::newRow("nested") << "project:Project!fk(client:Client!fk2(id))"
                                << "project:Project!fk(client:Client!fk2(id:id))";
        QTest::newRow("spaces") << " id , task : Task ( id ) "
                                << "id:id,task:Task(id:id)";
        // Inside double quotes a doubled quote stands for one quote, and a comma is part of the
        // name, so the whole input is the single column odd "name",x, used as its own alias.
        QTest::newRow("quoted") << R"("odd ""name"",x")"
                                << "odd \"name\",x:odd \"name\",x";
        QTest::newRow("embed without hint") << "Task(*)"
                                            << "Task:Task(*)";
    }

    // A row fails if parseSelect throws or if the rendered result differs from the expected text.
    void parsesColumnLists()
    {
        QFETCH(QString, select);
        QFETCH(QString, parsed);
        QCOMPARE(render(parseSelect(select.toStdString())), parsed);
    }

    // Every row must make parseSelect throw SelectSyntaxError rather than return a partial list.
    void refusesBrokenColumnLists_data()
    {
        QTest::addColumn<QString>("select");
        QTest::newRow("open parenthesis") << "id,task(id";
        QTest::newRow("stray parenthesis") << "id)";
        QTest::newRow("empty item") << "id,,name";
        QTest::newRow("unterminated quote") << "\"id";
        // The "::" cast and the "->" JSON path are refused, not read as aliases or odd names.
        QTest::newRow("cast") << "hours::text";
        QTest::newRow("json path") << "data->x";
        QTest::newRow("two hints") << "t:Task!a!b(id)";
        QTest::newRow("hint without columns") << "t:Task!a";
        // Ten nested embeds (a to j) are refused, while the two levels in the "nested" parse row
        // pass.
        QTest::newRow("too deep") << "a(b(c(d(e(f(g(h(i(j(id))))))))))";
        // A name of 64 characters is refused.
        QTest::newRow("long name") << QString(64, 'x');
    }

    void refusesBrokenColumnLists()
    {
        QFETCH(QString, select);
        QVERIFY_THROWS_EXCEPTION(SelectSyntaxError, parseSelect(select.toStdString()));
    }

    void redirectAllowList_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("callback") << "http://localhost:14180/auth/callback" << true;
        QTest::newRow("ip, query") << "http://127.0.0.1:9/x?y=1" << true;
        QTest::newRow("no port, no path") << "http://localhost" << true;
        QTest::newRow("https") << "https://localhost:14180/" << false;
        QTest::newRow("other host") << "http://example.com/" << false;
        QTest::newRow("suffix host") << "http://localhost.example.com/" << false;
        // Everything before "@" is user info, so the real host of these URLs is example.com.
        QTest::newRow("user info") << "http://localhost@example.com/" << false;
        QTest::newRow("user info with port") << "http://127.0.0.1:80@example.com/" << false;
        QTest::newRow("other loopback") << "http://127.0.0.2/" << false;
        QTest::newRow("port 0") << "http://localhost:0/" << false;
        QTest::newRow("port too big") << "http://localhost:65536/" << false;
        QTest::newRow("fragment") << "http://localhost/#x" << false;
        QTest::newRow("space") << "http://localhost/ x" << false;
        // The backslash row tries the same trick, with "\@" hiding example.com behind localhost.
        QTest::newRow("backslash") << "http://localhost\\@example.com/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void redirectAllowList()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedRedirect(url.toStdString()), allowed);
    }

    // The value is percent-encoded: "/" becomes %2F and a space becomes %20. The parameter is
    // joined with "?" when the URL has no query yet, and with "&" after an existing query such as
    // x=1.
    void appendsQueryParameters()
    {
        QCOMPARE(withQueryParameter("http://localhost/cb", "code", "a/b c"),
                 std::string("http://localhost/cb?code=a%2Fb%20c"));
        QCOMPARE(withQueryParameter("http://localhost/cb?x=1", "error", "access_denied"),
                 std::string("http://localhost/cb?x=1&error=access_denied"));
    }

    // Each kind names how verifiesTokens builds the token. The expected JwtStatus is stored as an
    // int so it fits a QTest data column and compares as a plain number.
    void verifiesTokens_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("valid") << "valid" << int(JwtStatus::Valid);
        QTest::newRow("expired") << "expired" << int(JwtStatus::Expired);
        QTest::newRow("other secret") << "other secret" << int(JwtStatus::BadSignature);
        QTest::newRow("payload changed") << "payload" << int(JwtStatus::BadSignature);
        QTest::newRow("alg none") << "none" << int(JwtStatus::Malformed);
        QTest::newRow("two parts") << "parts" << int(JwtStatus::Malformed);
        QTest::newRow("no exp") << "no exp" << int(JwtStatus::Malformed);
    }

    void verifiesTokens()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        // A fixed clock is passed to verifyJwt so the outcome does not depend on when the test
        // runs. The default exp of now + 60 makes an unchanged token Valid.
        const std::int64_t now = 1'800'000'000;
        nlohmann::ordered_json claims{{"sub", "u"}, {"role", "authenticated"}, {"exp", now + 60}};
        std::string token;
        if (kind == "expired") {
            // An exp equal to now already counts as Expired, so a token is only valid while exp is
            // later than the clock.
            claims["exp"] = now;
            token = signJwt(claims, secret);
        } else if (kind == "other secret") {
            token = signJwt(claims, secret + "x");
        } else if (kind == "payload") {
            token = signJwt(claims, secret);
            // The header segment and the ".signature" tail stay as they were, and only the middle
            // payload is swapped for one claiming service_role. The old signature no longer
            // matches, so the result is BadSignature.
            const auto first = token.find('.');
            const auto second = token.find('.', first + 1);
            claims["role"] = "service_role";
            token = token.substr(0, first + 1) + base64UrlEncode(claims.dump()) + token.substr(second);
        } else if (kind == "none") {
            // A header with alg "none" and an empty third segment must be Malformed, not accepted
            // and not merely a bad signature.
            token =
                base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + base64UrlEncode(claims.dump()) + ".";
        } else if (kind == "parts") {
            // With only two dot-separated segments there is no signature at all.
            token = base64UrlEncode(R"({"alg":"HS256"})") + "." + base64UrlEncode(claims.dump());
        } else if (kind == "no exp") {
            // A properly signed token without exp is still Malformed.
            claims.erase("exp");
            token = signJwt(claims, secret);
        } else {
            token = signJwt(claims, secret);
        }
        const JwtCheck check = verifyJwt(token, secret, now);
        QCOMPARE(int(check.status), status);
        // Claims are read only when the token was accepted.
        if (check.status == JwtStatus::Valid)
            QCOMPARE(check.claims.value("sub", ""), std::string("u"));
    }

    // Maps PostgreSQL SQLSTATE codes to HTTP statuses. Only 42501 depends on signedIn: 403 for a
    // signed-in caller and 401 for an anonymous one. Connection failure gives 503, an undefined
    // function gives 404 and an internal error gives 500.
    void sqlStatesGiveStatuses_data()
    {
        QTest::addColumn<QString>("sqlstate");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::newRow("check") << "23514" << true << 400;
        QTest::newRow("unique") << "23505" << true << 409;
        QTest::newRow("foreign key") << "23503" << true << 409;
        QTest::newRow("privilege, signed in") << "42501" << true << 403;
        QTest::newRow("privilege, anonymous") << "42501" << false << 401;
        QTest::newRow("raise") << "P0001" << true << 400;
        QTest::newRow("bad text") << "22P02" << true << 400;
        QTest::newRow("connection") << "08006" << true << 503;
        QTest::newRow("internal") << "XX000" << true << 500;
        QTest::newRow("undefined function") << "42883" << true << 404;
    }

    void sqlStatesGiveStatuses()
    {
        QFETCH(QString, sqlstate);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QCOMPARE(statusForSqlState(sqlstate.toStdString(), signedIn), status);
    }

    void measuresNesting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");
        // Produces depth opening brackets followed by depth closing ones, so nested(n) reaches
        // exactly depth n.
        const auto nested = [](int depth) {
            return QByteArray(depth, '[') + QByteArray(depth, ']');
        };
        // With the limit these rows assume, 64 levels pass and 65 are too deep.
        QTest::newRow("at the limit") << nested(64) << false;
        QTest::newRow("past the limit") << nested(65) << true;
        QTest::newRow("objects and arrays alike") << QByteArray(R"({"a":{"b":[{"c":[1]}]}})") << false;
        // Inside the outer "[" come 200 "[]," pairs and then "1]". That is 201 openings in all,
        // but the depth never passes 2, because depth is the current nesting and not a running
        // count of brackets.
        QTest::newRow("siblings do not add up")
            << QByteArray("[") + QByteArray(200, '[').replace("[", "[],") + "1]" << false;
        // Brackets in a note are text, also after an escaped quote.
        QTest::newRow("brackets in a string")
            << QByteArray("{\"note\":\"") + QByteArray(100, '[') + QByteArray("\\\"[[[[\\\\\"}") << false;
        // The string starts with an escaped quote, so it does not end there, and the 70 levels of
        // brackets that follow are string text.
        QTest::newRow("an escaped quote does not end the string")
            << QByteArray("{\"note\":\"\\\"") + nested(70) + QByteArray("\"}") << false;
        // "a\\" ends in an escaped backslash, so the next quote closes the string. The 70 levels
        // after it are real nesting and are too deep.
        QTest::newRow("after a string that ended") << QByteArray("[\"a\\\\\",") + nested(70) + "]" << true;
    }

    void measuresNesting()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        // Both the depth check and parseJsonBody must agree on each row. Every row is otherwise
        // valid JSON, so parseJsonBody discards a body exactly when it nests too deeply.
        QCOMPARE(nestsDeeperThan(text.toStdString(), maxJsonNesting), tooDeep);
        QCOMPARE(parseJsonBody(text.toStdString()).is_discarded(), tooDeep);
    }

    void readsTheConfiguration()
    {
        // The folder and its files are removed when dir goes out of scope at the end of the test.
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        // The secret is written with a trailing newline, yet jwtSecret compares equal to it
        // without one, so loadConfig strips the newline.
        std::ofstream(folder + "/jwt_secret") << secret << "\n";
        // The pg_conninfo value itself contains "=" signs, so each line splits at its first "="
        // only. The unknown future_key is tolerated rather than refused.
        std::ofstream(folder + "/standin.conf")
            << "listen_port=55001\n"
               "pg_conninfo=host=127.0.0.1 port=1 dbname=velmora user=standin password=x\n"
               "jwt_secret_file="
            << folder
            << "/jwt_secret\n"
               "publishable_key=key\naccess_token_ttl=60\nrefresh_reuse_interval=0\n"
               "auto_sign_in=ada@corvanta.test\ntest_mode=1\nfuture_key=1\n";
        const Config config = loadConfig(folder + "/standin.conf");
        QCOMPARE(config.listenPort, 55001);
        QCOMPARE(config.pgConninfo,
                 std::string("host=127.0.0.1 port=1 dbname=velmora user=standin password=x"));
        QCOMPARE(config.jwtSecret, secret);
        QCOMPARE(config.accessTokenTtl, 60);
        QCOMPARE(config.refreshReuseInterval, 0);
        QCOMPARE(config.autoSignIn, std::string("ada@corvanta.test"));
        QVERIFY(config.testMode);
    }

    // Each row must make loadConfig throw. The rows cover a missing secret-file setting, a secret
    // file that does not exist, a three-character secret, a non-numeric port, a missing
    // publishable_key and a line with no "=".
    void refusesBadConfigurations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no secret file") << "pg_conninfo=x\npublishable_key=k\n";
        QTest::newRow("missing secret file")
            << "pg_conninfo=x\npublishable_key=k\njwt_secret_file=/nonexistent\n";
        QTest::newRow("short secret") << "pg_conninfo=x\npublishable_key=k\njwt_secret_file=short_secret\n";
        QTest::newRow("bad port")
            << "listen_port=http\npg_conninfo=x\npublishable_key=k\njwt_secret_file=jwt_secret\n";
        QTest::newRow("no key") << "pg_conninfo=x\njwt_secret_file=jwt_secret\n";
        QTest::newRow("not key=value") << "pg_conninfo\n";
    }

    void refusesBadConfigurations()
    {
        QFETCH(QString, text);
        // A fresh folder for each row holds a usable secret file, a short one and the row's
        // configuration text.
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        std::ofstream(folder + "/jwt_secret") << secret;
        std::ofstream(folder + "/short_secret") << "abc";
        std::ofstream(folder + "/standin.conf") << text.toStdString();
        // Reaching QFAIL means the configuration was accepted. Only std::runtime_error is caught,
        // so any other exception type escapes and fails the test.
        try {
            loadConfig(folder + "/standin.conf");
            QFAIL("the configuration was accepted");
        } catch (const std::runtime_error& error) {
            // The secret never appears in what is reported.
            QVERIFY(std::string(error.what()).find(secret) == std::string::npos);
        }
    }
};

// The tests need no windows, so a GUI-less QCoreApplication runs them. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGatewayUnits)
#include "test_gateway_units.moc"
