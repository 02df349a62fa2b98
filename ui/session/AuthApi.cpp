/*
 * Speaks the auth service's HTTP protocol. send builds each request with the key, bearer,
 * client-info and version headers, runs it through the transport and packs the outcome into an
 * HttpAnswer. Each exchange then either reads a 2xx JSON body or asks the answer to classify
 * itself. Classification looks first at whether an answer came, then at whether the body is JSON,
 * then at retryable statuses, then at the error code.
 */
#include "AuthApi.h"

#include "ui/backend/ClientInfo.h"
#include "ui/backend/RestClient.h"
#include "ui/foundation/Clock.h"

#include <QDate>
#include <QRegularExpression>

#include <array>

namespace velmora {

namespace {

const QByteArray kApiVersion = QByteArrayLiteral("2024-01-01");
const QByteArray kApiVersionHeader = QByteArrayLiteral("X-Supabase-Api-Version");

// Statuses in this table count as transport failures; 503 is in it, while 429 and 400 are not.
bool isRetryableStatus(int status)
{
    static constexpr std::array retryable{500, 501, 502, 503, 504, 520, 521, 522,
                                          523, 524, 525, 526, 527, 528, 529, 530};
    return std::find(retryable.begin(), retryable.end(), status) != retryable.end();
}

// The first of these members that stringMember yields becomes the message; when none does, the
// compact body text stands in.
QString bodyMessage(const Json& body)
{
    for (const char* name : {"msg", "message", "error_description", "error"})
        if (const auto text = stringMember(body, name))
            return *text;
    return compactJson(body);
}

// True only for a trimmed version header in four-two-two digit form that parses as a valid date no
// earlier than the cutoff; anything else, an empty header included, is false.
bool speaksDatedCodes(const QByteArray& apiVersion)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = QString::fromLatin1(apiVersion.trimmed());
    if (!form.match(text).hasMatch())
        return false;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() && date >= QDate(2024, 1, 1);
}

// Answers that speak dated codes are read from "code" first; other answers, and dated ones without
// "code", fall back to "error_code".
std::optional<QString> errorCode(const Json& body, const QByteArray& apiVersion)
{
    if (speaksDatedCodes(apiVersion))
        if (const auto code = stringMember(body, "code"))
            return code;
    return stringMember(body, "error_code");
}

bool truthyText(const Json& object, const char* name)
{
    const auto text = stringMember(object, name);
    return text && !text->isEmpty();
}

} // namespace

struct AuthApi::HttpAnswer {
    std::optional<AuthError> unanswered; // set when no answer came
    int status = 0;
    QString reason;
    QByteArray body;
    QByteArray apiVersion;
    std::optional<QByteArray> retryAfter;
    QString unreadBody; // why the body was not read (too large); empty when it was

    // A body left unread as too large is never parsed, so json() is nullopt and notJsonText gives
    // the reason the transport reported.
    std::optional<Json> json() const { return unreadBody.isEmpty() ? parseJson(body) : std::nullopt; }
    QString notJsonText() const
    {
        return unreadBody.isEmpty() ? jsonParseFailure(body).value_or(QString()) : unreadBody;
    }

    bool succeeded() const { return !unanswered && status >= 200 && status <= 299; }

    AuthError failure() const
    {
        AuthError error = classified();
        // Retry-After seconds are scaled to milliseconds: if it reads as 30 seconds, the error
        // holds 30000.
        if (retryAfter && !unanswered)
            error.retryAfterMs = retryAfterSeconds(*retryAfter) * 1000;
        return error;
    }

    AuthError classified() const
    {
        if (unanswered)
            return *unanswered;
        const auto json = this->json();
        if (!json) {
            // Without a JSON body, a retryable status is still transport, carrying the reason
            // phrase, or "HTTP 503" when the phrase is empty. Every other status becomes an
            // unreadable answer.
            if (isRetryableStatus(status))
                return {AuthError::Kind::Transport,
                        reason.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : reason,
                        status,
                        {}};
            return {AuthError::Kind::UnreadableAnswer, notJsonText(), {}, {}};
        }
        // A retryable status is transport even with a JSON body, so it never turns into a service
        // refusal.
        if (isRetryableStatus(status))
            return {AuthError::Kind::Transport, bodyMessage(*json), status, {}};
        const auto code = errorCode(*json, apiVersion);
        if (code == QStringLiteral("session_not_found"))
            return AuthError::sessionMissing();
        // A status of 0 is reported as 500, so a service error always carries a nonzero status.
        return {AuthError::Kind::Service, bodyMessage(*json), status == 0 ? 500 : status, code};
    }

    // The body of a successful answer as JSON, or the transport failure it amounts to.
    std::optional<AuthError> parsedBody(std::optional<Json>& out) const
    {
        out = json();
        if (out)
            return std::nullopt;
        // Even a 2xx answer whose body is not JSON is a transport failure, with status 0.
        return AuthError{AuthError::Kind::Transport, notJsonText(), 0, {}};
    }
};

AuthApi::AuthApi(const QUrl& projectUrl, QString publishableKey, const Clock& clock,
                 std::chrono::milliseconds transferDeadline)
    : m_baseUrl([&] {
          QUrl base = projectUrl;
          // Without a trailing slash, resolving would replace the last path segment: a path ending
          // in /base would give /auth/v1 instead of /base/auth/v1.
          if (!base.path().endsWith(QLatin1Char('/')))
              base.setPath(base.path() + QLatin1Char('/'));
          return base.resolved(QUrl(QStringLiteral("auth/v1"))).toString(QUrl::FullyEncoded);
      }()),
      m_publishableKey(std::move(publishableKey)), m_clock(clock), m_transport(m_network, transferDeadline)
{
}

QString AuthApi::authorizeUrl(const QString& provider, const QString& redirectTo,
                              const QString& codeChallenge) const
{
    // The characters a URI component keeps unescaped, beyond the unreserved ones.
    const QByteArray keep = QByteArrayLiteral("!*'()");
    // Provider and redirect are percent-encoded as UTF-8, so the redirect's colons and slashes
    // arrive as %3A and %2F.
    return m_baseUrl + QStringLiteral("/authorize?provider=") +
           QString::fromLatin1(provider.toUtf8().toPercentEncoding(keep)) + QStringLiteral("&redirect_to=") +
           QString::fromLatin1(redirectTo.toUtf8().toPercentEncoding(keep)) +
           QStringLiteral("&code_challenge=") + codeChallenge + QStringLiteral("&code_challenge_method=s256");
}

QCoro::Task<AuthApi::HttpAnswer> AuthApi::send(QByteArray method, QString pathAndQuery,
                                               std::optional<Json> body, QString bearer)
{
    QNetworkRequest request(QUrl(m_baseUrl + pathAndQuery, QUrl::StrictMode));
    const bool isPost = method == "POST";
    if (isPost)
        request.setRawHeader("Content-Type", "application/json;charset=UTF-8");
    request.setRawHeader("apikey", m_publishableKey.toUtf8());
    // Token requests pass the publishable key as bearer; user and logout requests pass the access
    // token.
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setRawHeader("X-Client-Info", clientInfoHeader());
    request.setRawHeader(kApiVersionHeader, kApiVersion);

    const QByteArray payload = body ? compactJson(*body).toUtf8() : QByteArray();
    HttpOutcome outcome;
    if (isPost)
        outcome = co_await m_transport.write(request, method, payload);
    else
        outcome = co_await m_transport.get(request);

    HttpAnswer answer;
    // A too-large answer keeps its status but no body, reason or headers; unreadBody records why.
    if (outcome.failure == HttpOutcome::Failure::TooLarge) {
        answer.status = outcome.status;
        answer.unreadBody = outcome.errorText;
        co_return answer;
    }
    // With no answer at all, the request error becomes a transport failure that classification
    // returns as is.
    if (!outcome.answered()) {
        answer.unanswered = AuthError{AuthError::Kind::Transport, outcome.errorText, 0, {}};
        co_return answer;
    }
    answer.status = outcome.status;
    answer.reason = QString::fromUtf8(outcome.reason);
    answer.body = outcome.body;
    // This header later decides how error codes are read; when it is absent, it is empty and dated
    // codes are not used.
    answer.apiVersion = outcome.header(kApiVersionHeader).value_or(QByteArray());
    answer.retryAfter = outcome.header("Retry-After");
    co_return answer;
}

QCoro::Task<TokenResult> AuthApi::requestToken(QString pathAndQuery, Json body)
{
    const HttpAnswer answer = co_await send("POST", pathAndQuery, std::move(body), m_publishableKey);
    if (!answer.succeeded())
        co_return TokenResult{.error = answer.failure()};
    std::optional<Json> json;
    if (auto failure = answer.parsedBody(json))
        co_return TokenResult{.error = std::move(failure)};
    // Session and user may each be nullopt while error stays empty, for example when the tokens or
    // the user are absent.
    co_return TokenResult{.session = sessionFromTokenAnswer(*json, m_clock.nowMs()),
                          .user = userFromTokenAnswer(*json)};
}

QCoro::Task<TokenResult> AuthApi::exchangeCode(QString authCode, QString codeVerifier)
{
    Json body = Json::object();
    body["auth_code"] = authCode.toStdString();
    body["code_verifier"] = codeVerifier.toStdString();
    co_return co_await requestToken(QStringLiteral("/token?grant_type=pkce"), std::move(body));
}

QCoro::Task<TokenResult> AuthApi::refresh(QString refreshToken)
{
    Json body = Json::object();
    body["refresh_token"] = refreshToken.toStdString();
    co_return co_await requestToken(QStringLiteral("/token?grant_type=refresh_token"), std::move(body));
}

QCoro::Task<UserResult> AuthApi::getUser(QString accessToken)
{
    const HttpAnswer answer = co_await send("GET", QStringLiteral("/user"), std::nullopt, accessToken);
    if (!answer.succeeded())
        co_return UserResult{.error = answer.failure()};
    std::optional<Json> json;
    if (auto failure = answer.parsedBody(json))
        co_return UserResult{.error = std::move(failure)};
    // A body that wraps the user under a non-null "user" member yields that member; otherwise the
    // whole body is the user.
    if (json->is_object() && json->contains("user") && !(*json)["user"].is_null())
        co_return UserResult{.user = (*json)["user"]};
    co_return UserResult{.user = std::move(json)};
}

QCoro::Task<std::optional<AuthError>> AuthApi::logout(QString accessToken)
{
    const HttpAnswer answer =
        co_await send("POST", QStringLiteral("/logout?scope=global"), std::nullopt, accessToken);
    if (answer.succeeded())
        co_return std::nullopt;
    co_return answer.failure();
}

std::optional<Json> AuthApi::sessionFromTokenAnswer(const Json& answer, qint64 nowMs)
{
    // Both tokens must be non-empty strings, or there is no session to keep.
    if (!answer.is_object() || !truthyText(answer, "access_token") || !truthyText(answer, "refresh_token"))
        return std::nullopt;
    const auto expiresIn = answer.find("expires_in");
    // expires_in must be a nonzero number; a missing, non-numeric or zero lifetime gives no
    // session.
    if (expiresIn == answer.end() || !expiresIn->is_number() || expiresIn->get<double>() == 0)
        return std::nullopt;
    Json record = answer;
    if (!record.contains("expires_at")) {
        // Rounds half up: 1500 ms gives 2 s and 1499 ms gives 1 s, so expires_in 3600 at 1499 ms
        // gives expires_at 3601.
        const qint64 nowSeconds = (nowMs + 500) / 1000; // nearest whole second
        // An integral lifetime keeps expires_at integral; a fractional one such as 3600.5 makes it
        // a double.
        if (expiresIn->is_number_integer())
            record["expires_at"] = nowSeconds + expiresIn->get<qint64>();
        else
            record["expires_at"] = static_cast<double>(nowSeconds) + expiresIn->get<double>();
    }
    return record;
}

std::optional<Json> AuthApi::userFromTokenAnswer(const Json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    if (const auto user = answer.find("user"); user != answer.end() && user->is_object())
        return *user;
    // Without a user object, a body that carries a string id is taken as the user itself.
    if (stringMember(answer, "id"))
        return answer;
    return std::nullopt;
}

} // namespace velmora
