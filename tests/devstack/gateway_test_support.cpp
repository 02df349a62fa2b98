#include "tests/devstack/gateway_test_support.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace velmora::testing {

std::optional<StandinEnvironment> standinEnvironment()
{
    const QString url = qEnvironmentVariable("VELMORA_STANDIN_URL");
    const QByteArray key = qgetenv("VELMORA_STANDIN_KEY");
    const QByteArray pg = qgetenv("VELMORA_STANDIN_PG");
    // All three must be non-empty; any missing one gives nullopt.
    if (url.isEmpty() || key.isEmpty() || pg.isEmpty())
        return std::nullopt;
    return StandinEnvironment{url, key, pg.toStdString()};
}

quint16 freePort()
{
    QTcpServer server;
    // Port 0 lets the OS pick an unused loopback port, and the server closes when it goes out of
    // scope, which releases the port for the caller to hand to a new process.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString runningStandinConfiguration()
{
    const QString data = qEnvironmentVariable("VELMORA_STANDIN_DATA");
    QFile conf(data + "/standin.conf");
    // The empty check runs first, so an unset variable never leads to opening "/standin.conf".
    if (data.isEmpty() || !conf.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(conf.readAll());
}

QString writeStandinConfiguration(const QString& base, const QMap<QString, QString>& changes,
                                  const QString& path)
{
    QStringList lines;
    for (const QString& line : base.split('\n', Qt::SkipEmptyParts)) {
        // The key is the trimmed text before the first '=', and a line without '=' counts as its
        // whole trimmed text. Lines whose key is among the changes are dropped here and written
        // again below.
        const QString key = line.section('=', 0, 0).trimmed();
        if (!changes.contains(key))
            lines << line;
    }
    // Changed settings follow the kept lines in QMap's sorted key order, so base "a=1\nb=2" with
    // {b: 3} becomes "a=1\nb=3\n". Empty base lines are not kept.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        lines << it.key() + "=" + it.value();
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join('\n').toUtf8() + "\n");
    return path;
}

std::unique_ptr<QProcess> startStandin(const QString& executable, const QString& configPath, quint16 port,
                                       const QByteArray& key, const QString& logFile)
{
    auto process = std::make_unique<QProcess>();
    if (logFile.isEmpty())
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process->setStandardErrorFile(logFile);
    process->start(executable, {"--config", configPath});
    // The probe client needs only the URL and key; the empty database field is not used for HTTP.
    StandinHttp http({QStringLiteral("http://127.0.0.1:%1").arg(port), key, {}});
    // qWaitFor keeps processing events while it retries the health check for up to 10 seconds. A
    // refused connection yields status 0, so only a real 200 ends the wait early.
    const bool ready =
        QTest::qWaitFor([&] { return http.send("GET", "/auth/v1/health").status == 200; }, 10000);
    if (!ready)
        return nullptr;
    return process;
}

std::optional<QByteArray> HttpAnswer::header(const QByteArray& name) const
{
    // Header names match case-insensitively, and the first match wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QJsonArray HttpAnswer::array() const
{
    // Anything that is not a JSON array, including invalid JSON, gives an empty array.
    return QJsonDocument::fromJson(body).array();
}

StandinHttp::StandinHttp(StandinEnvironment environment) : environment_(std::move(environment)) {}

QNetworkReply* StandinHttp::start(const QByteArray& method, const QString& target, const Headers& headers,
                                  const QByteArray& body, bool withKey)
{
    // StrictMode takes `target` as already encoded, so callers must percent-encode query values,
    // for instance with `encoded`.
    QNetworkRequest request(QUrl::fromEncoded((environment_.url + target).toUtf8(), QUrl::StrictMode));
    // Redirects stay unfollowed, so chooseAccountAt can read the 302 answer to the account form.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (withKey)
        request.setRawHeader("apikey", environment_.key);
    // Caller headers are set after the key, so a caller-supplied "apikey" replaces it.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return network_.sendCustomRequest(request, method, body);
}

HttpAnswer StandinHttp::collect(QNetworkReply* reply)
{
    // A local event loop waits only when the reply is still running, which lets sendAtOnce collect
    // replies that finished while earlier ones were being awaited.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    HttpAnswer answer;
    // Without an HTTP response, such as on a refused connection, the attribute is empty and the
    // status becomes 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // deleteLater frees the reply once control returns to an event loop; the answer holds its own
    // copies of the status, body and headers.
    reply->deleteLater();
    return answer;
}

HttpAnswer StandinHttp::send(const QByteArray& method, const QString& target, const Headers& headers,
                             const QByteArray& body, bool withKey)
{
    return collect(start(method, target, headers, body, withKey));
}

QList<HttpAnswer> StandinHttp::sendAtOnce(int count, const QByteArray& method, const QString& target,
                                          const Headers& headers, const QByteArray& body)
{
    // Every request is started before any is collected, so they are all in flight together, and
    // the answers come back in start order.
    QList<QNetworkReply*> replies;
    for (int i = 0; i < count; ++i)
        replies << start(method, target, headers, body, true);
    QList<HttpAnswer> answers;
    for (QNetworkReply* reply : replies)
        answers << collect(reply);
    return answers;
}

QString encoded(const QString& value)
{
    // Everything outside the URL-unreserved characters is escaped, so "a b/c" becomes "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

Pkce Pkce::make()
{
    QByteArray verifier;
    // 56 random bytes, each written as two hex digits, give a 112-character verifier.
    for (int i = 0; i < 56; ++i)
        verifier +=
            QByteArray::number(QRandomGenerator::system()->generate() & 0xff, 16).rightJustified(2, '0');
    // The challenge is the SHA-256 of the verifier in unpadded base64url, which is 43 characters
    // for a 32-byte digest.
    const QByteArray challenge =
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return {verifier, challenge};
}

QString authorizeTarget(const Pkce& pkce, const QString& redirect)
{
    return QStringLiteral(
               "/auth/v1/"
               "authorize?provider=google&redirect_to=%1&code_challenge=%2&code_challenge_method=s256")
        .arg(encoded(redirect), QString::fromLatin1(pkce.challenge));
}

QString queryValue(const QString& url, const QString& name)
{
    // Returns an empty string when the URL has no such query item.
    const QUrlQuery query(QUrl(url).query());
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QString browserSignIn(StandinHttp& http, const Pkce& pkce, const QString& userId)
{
    return chooseAccountAt(http, authorizeTarget(pkce), userId);
}

QString chooseAccountAt(StandinHttp& http, const QString& target, const QString& userId)
{
    // The page is fetched without the API key, as a browser would fetch it.
    const HttpAnswer page = http.send("GET", target, {}, {}, false);
    const QString html = QString::fromUtf8(page.body);
    const auto field = [&html](const QString& name) {
        // Captures the value attribute that comes directly after the named field's name attribute.
        // An absent field yields an empty string, which is still submitted.
        const QRegularExpression pattern(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
        return pattern.match(html).captured(1);
    };
    const QByteArray form = "flow=" + encoded(field("flow")).toLatin1() +
                            "&state=" + encoded(field("state")).toLatin1() +
                            "&user=" + encoded(userId).toLatin1();
    const HttpAnswer chosen = http.send("POST", "/auth/v1/authorize/choose",
                                        {{"Content-Type", "application/x-www-form-urlencoded"}}, form, false);
    // Only a 302 counts as an account chosen; any other status, including 0, returns empty.
    if (chosen.status != 302)
        return {};
    return QString::fromUtf8(chosen.header("Location").value_or(QByteArray()));
}

Session signIn(StandinHttp& http, const QString& userId, const Headers& extraHeaders)
{
    const Pkce pkce = Pkce::make();
    // If sign-in failed, the code is empty and the exchange is still sent; tokens missing from the
    // answer then come back as empty strings.
    const QString code = queryValue(browserSignIn(http, pkce, userId), "code");
    // Content-Type is set first, so an entry in extraHeaders with the same name replaces it,
    // because later raw headers overwrite earlier ones.
    Headers headers{{"Content-Type", "application/json;charset=UTF-8"}};
    headers += extraHeaders;
    const QByteArray body =
        QJsonDocument(QJsonObject{{"auth_code", code}, {"code_verifier", QString(pkce.verifier)}})
            .toJson(QJsonDocument::Compact);
    const HttpAnswer answer = http.send("POST", "/auth/v1/token?grant_type=pkce", headers, body);
    const QJsonObject object = answer.object();
    return {object.value("access_token").toString(), object.value("refresh_token").toString(), object};
}

QJsonObject jwtClaims(const QString& token)
{
    // A JWT has three dot-separated parts. Any other count gives an empty object, and so does a
    // payload that is not a JSON object.
    const QStringList parts = token.split('.');
    if (parts.size() != 3)
        return {};
    // Only the middle part, which holds the claims, is decoded; the signature is not checked.
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

Fixture::Fixture(const std::string& conninfo) : connection_(std::make_unique<standin::PgConnection>(conninfo))
{
}

Fixture::~Fixture()
{
    // Each user's rows are deleted in order from time entries to the auth row. A failing statement
    // skips the rest for that user only, and the error is logged rather than thrown from the
    // destructor.
    for (const QString& user : users_) {
        try {
            connection_->exec("delete from public.\"TimeEntry\" where \"userId\" = $1::uuid",
                              {user.toStdString()});
            connection_->exec("delete from public.\"User\" where id = $1::uuid", {user.toStdString()});
            connection_->exec("delete from auth.users where id = $1::uuid", {user.toStdString()});
        } catch (const std::exception& error) {
            qWarning("fixture clean-up failed: %s", error.what());
        }
    }
}

QString Fixture::newId() const
{
    // A random UUID in its 36-character form, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString Fixture::createUser(const QString& name)
{
    const QString id = newId();
    // The id in the address makes each email unique.
    const QString email = QStringLiteral("gateway-test-%1@corvanta.test").arg(id);
    connection_->exec("insert into auth.users (id, email, raw_user_meta_data) "
                      "values ($1::uuid, $2, jsonb_build_object('full_name', $3::text))",
                      {id.toStdString(), email.toStdString(), name.toStdString()});
    // The upsert keeps this insert from failing when a row with this id already exists, and it
    // sets that row's name and email to the given ones.
    connection_->exec("insert into public.\"User\" (id, name, email) values ($1::uuid, $2, $3) "
                      "on conflict (id) do update set name = excluded.name, email = excluded.email",
                      {id.toStdString(), name.toStdString(), email.toStdString()});
    // Recorded so that the destructor removes this user's rows.
    users_ << id;
    return id;
}

} // namespace velmora::testing
