#pragma once

#include "devstack/gateway/Database.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace velmora::testing {

// Where scripts/with-test-services.sh put the running stand-in.
struct StandinEnvironment {
    QString url;
    QByteArray key;
    std::string pgConninfo; // the cluster's superuser, for fixtures
};

std::optional<StandinEnvironment> standinEnvironment();

// Skips when the stand-in is not running, but fails under CI, where it must be.
#define VELMORA_REQUIRE_STANDIN(environment)                                                                 \
    do {                                                                                                     \
        if (!(environment)) {                                                                                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                QFAIL(                                                                                       \
                    "VELMORA_STANDIN_URL, VELMORA_STANDIN_KEY and VELMORA_STANDIN_PG must be set: run the "  \
                    "tests through scripts/with-test-services.sh");                                          \
            QSKIP("the stand-in is not running (run through scripts/with-test-services.sh)");                \
        }                                                                                                    \
    } while (false)

// For a stand-in of the test's own: the running stand-in, and its configuration read into `conf`.
#define VELMORA_REQUIRE_STANDIN_CONFIGURATION(environment, conf)                                             \
    do {                                                                                                     \
        VELMORA_REQUIRE_STANDIN(environment);                                                                \
        (conf) = velmora::testing::runningStandinConfiguration();                                            \
        if ((conf).isEmpty())                                                                                \
            QSKIP("VELMORA_STANDIN_DATA does not lead to a readable standin.conf");                          \
    } while (false)

// The real program is built to look for the stand-in at one address: tests of the program need it there.
#define VELMORA_REQUIRE_STANDIN_AT(environment, address)                                                     \
    do {                                                                                                     \
        VELMORA_REQUIRE_STANDIN(environment);                                                                \
        if ((environment)->url != (address)) {                                                               \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                QFAIL("the stand-in does not run where the program was built to look for it");               \
            QSKIP("the stand-in does not run where the program was built to look for it (its port was "      \
                  "taken?)");                                                                                \
        }                                                                                                    \
    } while (false)

// Stand-in processes of a test's own, over the running stand-in's database on a port of their own: for
// what only a start-up decides, and for requests that could bring a stand-in down for other tests.
quint16 freePort();
// The running stand-in's configuration (from VELMORA_STANDIN_DATA); empty when it cannot be read.
QString runningStandinConfiguration();
// Writes `base` with some settings changed to `path`; returns `path`.
QString writeStandinConfiguration(const QString& base, const QMap<QString, QString>& changes,
                                  const QString& path);
// Starts the stand-in and waits until it answers on `port`; null when it does not. Its log goes to
// `logFile`, or with the test's own when that is empty.
std::unique_ptr<QProcess> startStandin(const QString& executable, const QString& configPath, quint16 port,
                                       const QByteArray& key, const QString& logFile = {});

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpAnswer {
    int status = 0; // 0: no answer
    QByteArray body;
    Headers headers;
    std::optional<QByteArray> header(const QByteArray& name) const;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const;
};

// Plain HTTP to the stand-in; redirects are not followed.
class StandinHttp {
public:
    explicit StandinHttp(StandinEnvironment environment);

    // `target` is the path and the already encoded query. The API key is added unless withKey is false.
    HttpAnswer send(const QByteArray& method, const QString& target, const Headers& headers = {},
                    const QByteArray& body = {}, bool withKey = true);
    // Sends the same request `count` times at once and waits for every answer.
    QList<HttpAnswer> sendAtOnce(int count, const QByteArray& method, const QString& target,
                                 const Headers& headers, const QByteArray& body);
    const StandinEnvironment& environment() const { return environment_; }

private:
    QNetworkReply* start(const QByteArray& method, const QString& target, const Headers& headers,
                         const QByteArray& body, bool withKey);
    static HttpAnswer collect(QNetworkReply* reply);

    StandinEnvironment environment_;
    QNetworkAccessManager network_;
};

QString encoded(const QString& value);

struct Pkce {
    QByteArray verifier;
    QByteArray challenge;
    static Pkce make();
};

inline const QString loopbackCallback = QStringLiteral("http://localhost:14180/auth/callback");

QString authorizeTarget(const Pkce& pkce, const QString& redirect = loopbackCallback);

// Plays the browser: opens the authorize address, picks the account on the page, and returns the
// Location of the final redirect (empty when there is none).
QString browserSignIn(StandinHttp& http, const Pkce& pkce, const QString& userId);
// The same from an authorize address made elsewhere (path and encoded query).
QString chooseAccountAt(StandinHttp& http, const QString& authorizeTarget, const QString& userId);
QString queryValue(const QString& url, const QString& name);

struct Session {
    QString accessToken;
    QString refreshToken;
    QJsonObject answer;
};

// A full sign-in (page, code, exchange); extraHeaders go with the code exchange.
Session signIn(StandinHttp& http, const QString& userId, const Headers& extraHeaders = {});

QJsonObject jwtClaims(const QString& token);

// Rows made for one test run, removed again at the end.
class Fixture {
public:
    explicit Fixture(const std::string& conninfo);
    ~Fixture();

    QString createUser(const QString& name);
    QString newId() const;
    standin::PgConnection& sql() { return *connection_; }

private:
    std::unique_ptr<standin::PgConnection> connection_;
    QStringList users_;
};

} // namespace velmora::testing
