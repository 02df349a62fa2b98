/*
 * Sends the requests built by RestRequest to the backend's rest/v1 base through HttpTransport, and
 * turns what comes back into a RestResult. send drives each request: it fetches an access token,
 * makes one attempt, and repeats only GET requests. A GET is repeated, after a backoff or a
 * Retry-After wait, when no answer came or the status is 503 or 520. A Lifetime watched by every
 * send lets shutDown end pending requests, including their waits, with a shut-down failure.
 */
#include "RestClient.h"

#include "ClientInfo.h"
#include "ui/foundation/Clock.h"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

#include <QCoro/QCoroNetworkReply>

#include <stdexcept>

namespace velmora {

namespace {

bool isRepeatable(RestRequest::Method method)
{
    // Only reads are safe to send again; the client sends no HEAD or OPTIONS.
    return method == RestRequest::Method::Get;
}

// Every reserved character is percent-encoded, so a name holding '/' or '?' stays one path
// segment.
QByteArray encodedPathSegment(const QString& name)
{
    return QUrl::toPercentEncoding(name);
}

QString failureKind(QNetworkReply::NetworkError error)
{
    // These errors give no useful name, so transportFailureResult falls back to FetchError.
    if (error == QNetworkReply::NoError || error == QNetworkReply::UnknownNetworkError)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

RestResult transportFailure(const HttpOutcome& outcome, const char* method, const QUrl& address)
{
    // The query and user info are left out of the details text.
    const QUrl url = address.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    const QString details = QStringLiteral("%1 %2 got no answer: %3 (network error %4)")
                                .arg(QLatin1String(method), url.toString(), outcome.errorText)
                                .arg(int(outcome.networkError));
    return transportFailureResult(failureKind(outcome.networkError), outcome.errorText, details);
}

// An answer too large to hold is not read, and not asked for again either.
RestResult tooLargeAnswer(const HttpOutcome& outcome)
{
    RestError error;
    error.message = outcome.errorText + QLatin1Char('.');
    return RestResult{
        .error = error, .status = outcome.status, .statusText = QString::fromUtf8(outcome.reason)};
}

const char* methodName(RestRequest::Method method)
{
    switch (method) {
    case RestRequest::Method::Get:
        return "GET";
    case RestRequest::Method::Post:
        return "POST";
    case RestRequest::Method::Patch:
        return "PATCH";
    case RestRequest::Method::Delete:
        return "DELETE";
    }
    // Reached only for a value outside the enum.
    return "GET";
}

} // namespace

qint64 retryAfterSeconds(const QByteArray& value)
{
    // The cap keeps the caller's multiplication by 1000 from overflowing qint64.
    constexpr qint64 kCeiling = std::numeric_limits<qint64>::max() / 1000;
    qint64 seconds = 0;
    // Reads the leading digits only: "120" gives 120, "12abc" gives 12, and a value that starts
    // with anything else, such as a date, gives 0.
    for (const char c : value.trimmed()) {
        if (c < '0' || c > '9')
            break;
        seconds = std::min(kCeiling, seconds * 10 + (c - '0'));
    }
    return seconds;
}

RestClient::RestClient(const RestSettings& settings, QNetworkAccessManager& network, Clock& clock,
                       AccessTokenSource tokenSource)
    : m_clock(clock), m_tokenSource(std::move(tokenSource)), m_transport(network, settings.transferDeadline)
{
    QString projectUrl = settings.projectUrl.trimmed();
    if (projectUrl.isEmpty())
        throw std::invalid_argument("The backend project URL is not set.");
    // Without this slash, "rest/v1" would run into the last path segment when it is appended
    // below.
    if (!projectUrl.endsWith(u'/'))
        projectUrl += u'/';
    const QUrl url(projectUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Each check throws std::invalid_argument, so a client is never built with an unusable base.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        throw std::invalid_argument("The backend project URL is not an HTTP or HTTPS address.");
    if (settings.publishableKey.isEmpty())
        throw std::invalid_argument("The backend publishable key is not set.");
    m_restBase = url.toEncoded() + "rest/v1";
    m_publishableKey = settings.publishableKey.toUtf8();
}

RestClient::~RestClient() = default;

void RestClient::shutDown()
{
    m_lifetime.end();
    m_transport.shutDown();
}

RestRequest RestClient::from(const QString& table)
{
    if (table.isEmpty())
        throw std::invalid_argument("A REST request needs a table name.");
    return RestRequest(this, encodedPathSegment(table));
}

RestRequest RestClient::rpc(const QString& function, OrderedJson arguments)
{
    // An RPC is a POST to rpc/<function> with the arguments as its JSON body.
    RestRequest request(this, "rpc/" + encodedPathSegment(function));
    request.m_method = RestRequest::Method::Post;
    request.m_body = std::move(arguments);
    return request;
}

qint64 RestClient::backoffMs(int retry)
{
    // retry counts from 1: 1 gives 1000 ms, 2 gives 2000, 3 gives 4000, and from 6 on the 30 s cap
    // applies. A retry of 0 would shift by -1.
    return std::min<qint64>(1000LL << (retry - 1), 30'000);
}

QUrl RestClient::address(const RestRequest& request) const
{
    return QUrl::fromEncoded(m_restBase + '/' + request.target(), QUrl::StrictMode);
}

QCoro::Task<std::optional<QString>> RestClient::accessToken()
{
    // Without a token source this returns nullopt, and attempt then sends the publishable key as
    // the bearer.
    if (!m_tokenSource)
        co_return std::nullopt;
    co_return co_await m_tokenSource();
}

QCoro::Task<HttpOutcome> RestClient::attempt(const RestRequest& request, const std::optional<QString>& token,
                                             int retry)
{
    QNetworkRequest networkRequest(address(request));
    const auto method = request.method();
    networkRequest.setRawHeader("X-Client-Info", clientInfoHeader());
    networkRequest.setRawHeader("apikey", m_publishableKey);
    networkRequest.setRawHeader("Authorization", "Bearer " + (token ? token->toUtf8() : m_publishableKey));
    // Reads name the schema in Accept-Profile, and writes name it in Content-Profile along with a
    // JSON content type.
    if (method == RestRequest::Method::Get) {
        networkRequest.setRawHeader("Accept-Profile", "public");
    } else {
        networkRequest.setRawHeader("Content-Profile", "public");
        networkRequest.setRawHeader("Content-Type", "application/json");
    }
    if (request.returnsRepresentation())
        networkRequest.setRawHeader("Prefer", "return=representation");
    if (request.expectation() == RestExpectation::Single)
        networkRequest.setRawHeader("Accept", "application/vnd.pgrst.object+json");
    // This header appears from the first repeat on and carries the repeat's count.
    if (retry > 0)
        networkRequest.setRawHeader("X-Retry-Count", QByteArray::number(retry));

    if (method == RestRequest::Method::Get)
        co_return co_await m_transport.get(networkRequest);
    // A write without a body goes out with an empty one.
    const QByteArray body = request.body() ? compactJsonText(*request.body()) : QByteArray();
    co_return co_await m_transport.write(networkRequest, methodName(method), body);
}

QCoro::Task<void> RestClient::waitBeforeRetry(qint64 ms, Lifetime::Watch alive)
{
    // A server may ask for any wait; timers take at most a few weeks, so long waits go in day steps.
    constexpr qint64 kStepMs = 24 * 3600 * 1000;
    // A shut-down is noticed only between steps, and a step already started runs to its end. For
    // example, a 50-hour wait sleeps one day, then one day, then two hours.
    while (ms > 0 && !alive.expired()) {
        const qint64 step = std::min(ms, kStepMs);
        co_await m_clock.sleep(step);
        ms -= step;
    }
}

QCoro::Task<RestResult> RestClient::send(RestRequest request)
{
    const Lifetime::Watch alive = m_lifetime.watch();
    const auto gone = [] {
        return transportFailureResult({}, QStringLiteral("The backend client was shut down"), {});
    };
    // Only GETs are repeated, because a write may already have reached the server.
    const bool repeatable = isRepeatable(request.method());
    if (alive.expired())
        co_return gone();

    for (int retry = 0;; ++retry) {
        std::optional<QString> token;
        try {
            // The token is fetched again for each try, so every try uses whatever the source gives
            // at that moment.
            token = co_await accessToken();
        } catch (const AccessTokenUnavailable& failure) {
            co_return transportFailureResult({}, QString::fromUtf8(failure.what()), {});
        } catch (const std::exception& failure) {
            co_return transportFailureResult({}, QStringLiteral("Could not read the session"),
                                             QString::fromUtf8(failure.what()));
        }
        if (alive.expired())
            co_return gone();

        const HttpOutcome outcome = co_await attempt(request, token, retry);
        // The lifetime is checked after every await, because shutDown may have run in the
        // meantime.
        if (alive.expired() || outcome.failure == HttpOutcome::Failure::ShutDown)
            co_return gone();
        if (outcome.failure == HttpOutcome::Failure::TooLarge)
            co_return tooLargeAnswer(outcome);

        const int status = outcome.status;
        const bool mayRetry = repeatable && retry < kMaxRetries;
        // When no answer came, the request is retried after a backoff while tries remain;
        // otherwise a transport failure is reported with the request's method and address.
        if (!outcome.answered()) {
            if (!mayRetry)
                co_return transportFailure(outcome, methodName(request.method()), address(request));
            co_await waitBeforeRetry(backoffMs(retry + 1), alive);
        } else if (mayRetry && (status == 503 || status == 520)) {
            const auto retryAfter = outcome.header("Retry-After");
            const qint64 waitMs = retryAfter ? retryAfterSeconds(*retryAfter) * 1000 : backoffMs(retry + 1);
            co_await waitBeforeRetry(waitMs, alive);
        } else {
            // Every other answer, including other error statuses and any answer that comes once
            // the retries are spent, is read into the result.
            co_return readRestAnswer(status, QString::fromUtf8(outcome.reason), outcome.body,
                                     request.expectation());
        }
        if (alive.expired())
            co_return gone();
    }
}

} // namespace velmora
