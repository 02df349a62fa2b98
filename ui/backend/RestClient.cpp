#include "RestClient.h"

#include "ClientInfo.h"
#include "ui/core/Clock.h"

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

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

bool isRepeatable(RestRequest::Method method)
{
    // Only reads are safe to send again; the client sends no HEAD or OPTIONS.
    return method == RestRequest::Method::Get;
}

QByteArray encodedPathSegment(const QString& name)
{
    return QUrl::toPercentEncoding(name);
}

QString failureKind(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError || error == QNetworkReply::UnknownNetworkError)
        return {};
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

RestResult transportFailure(const QNetworkReply& reply, const char* method)
{
    const QString kind = failureKind(reply.error());
    const QUrl url = reply.url().adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    const QString details = QStringLiteral("%1 %2 got no answer: %3 (network error %4)")
                                .arg(QLatin1String(method), url.toString(), reply.errorString())
                                .arg(int(reply.error()));
    return transportFailureResult(kind, reply.errorString(), details);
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
    return "GET";
}

} // namespace

qint64 retryAfterSeconds(const QByteArray& value)
{
    constexpr qint64 kCeiling = std::numeric_limits<qint64>::max() / 1000;
    qint64 seconds = 0;
    for (const char c : value.trimmed()) {
        if (c < '0' || c > '9')
            break;
        seconds = std::min(kCeiling, seconds * 10 + (c - '0'));
    }
    return seconds;
}

RestClient::RestClient(const RestSettings& settings, QNetworkAccessManager& network, Clock& clock,
                       AccessTokenSource tokenSource)
    : m_network(network), m_clock(clock), m_tokenSource(std::move(tokenSource))
{
    QString projectUrl = settings.projectUrl.trimmed();
    if (projectUrl.isEmpty())
        throw std::invalid_argument("The backend project URL is not set.");
    if (!projectUrl.endsWith(u'/'))
        projectUrl += u'/';
    const QUrl url(projectUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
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
    m_alive.reset();
    // Aborting finishes each reply at once, and its request's coroutine goes on from there.
    const auto inFlight = std::exchange(m_inFlight, {});
    for (const QPointer<QNetworkReply>& reply : inFlight)
        if (reply)
            reply->abort();
}

RestRequest RestClient::from(const QString& table)
{
    if (table.isEmpty())
        throw std::invalid_argument("A REST request needs a table name.");
    return RestRequest(this, encodedPathSegment(table));
}

RestRequest RestClient::rpc(const QString& function, OrderedJson arguments)
{
    RestRequest request(this, "rpc/" + encodedPathSegment(function));
    request.m_method = RestRequest::Method::Post;
    request.m_body = std::move(arguments);
    return request;
}

qint64 RestClient::backoffMs(int retry)
{
    return std::min<qint64>(1000LL << (retry - 1), 30'000);
}

QCoro::Task<std::optional<QString>> RestClient::accessToken()
{
    if (!m_tokenSource)
        co_return std::nullopt;
    co_return co_await m_tokenSource();
}

QNetworkReply* RestClient::startAttempt(const RestRequest& request, const std::optional<QString>& token,
                                        int retry)
{
    QNetworkRequest networkRequest(QUrl::fromEncoded(m_restBase + '/' + request.target(), QUrl::StrictMode));
    // HTTP/1.1 only, and no redirect may carry the token to another origin.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);

    const auto method = request.method();
    networkRequest.setRawHeader("X-Client-Info", clientInfoHeader());
    networkRequest.setRawHeader("apikey", m_publishableKey);
    networkRequest.setRawHeader("Authorization", "Bearer " + (token ? token->toUtf8() : m_publishableKey));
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
    if (retry > 0)
        networkRequest.setRawHeader("X-Retry-Count", QByteArray::number(retry));

    const QByteArray body = request.body() ? compactJsonText(*request.body()) : QByteArray();
    switch (method) {
    case RestRequest::Method::Get:
        return m_network.get(networkRequest);
    case RestRequest::Method::Post:
        return m_network.post(networkRequest, body);
    case RestRequest::Method::Patch:
        return m_network.sendCustomRequest(networkRequest, "PATCH", body);
    case RestRequest::Method::Delete:
        return m_network.deleteResource(networkRequest);
    }
    return nullptr;
}

QCoro::Task<void> RestClient::waitBeforeRetry(qint64 ms, std::weak_ptr<const bool> alive)
{
    // A server may ask for any wait; timers take at most a few weeks, so long waits go in day steps.
    constexpr qint64 kStepMs = 24 * 3600 * 1000;
    while (ms > 0 && !alive.expired()) {
        const qint64 step = std::min(ms, kStepMs);
        co_await m_clock.sleep(step);
        ms -= step;
    }
}

QCoro::Task<RestResult> RestClient::send(RestRequest request)
{
    const std::weak_ptr<const bool> alive = m_alive;
    const auto gone = [] {
        return transportFailureResult({}, QStringLiteral("The backend client was shut down"), {});
    };
    const bool repeatable = isRepeatable(request.method());
    if (alive.expired())
        co_return gone();

    for (int retry = 0;; ++retry) {
        std::optional<QString> token;
        try {
            token = co_await accessToken();
        } catch (const AccessTokenUnavailable& failure) {
            co_return transportFailureResult({}, QString::fromUtf8(failure.what()), {});
        } catch (const std::exception& failure) {
            co_return transportFailureResult({}, QStringLiteral("Could not read the session"),
                                             QString::fromUtf8(failure.what()));
        }
        if (alive.expired())
            co_return gone();

        const ReplyPtr reply(startAttempt(request, token, retry));
        std::erase_if(m_inFlight, [](const QPointer<QNetworkReply>& started) { return started.isNull(); });
        m_inFlight.emplace_back(reply.get());
        co_await reply.get();
        if (alive.expired())
            co_return gone();

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool answered = statusAttribute.isValid() && statusAttribute.toInt() > 0;
        const int status = statusAttribute.toInt();
        const bool mayRetry = repeatable && retry < kMaxRetries;

        if (!answered) {
            if (!mayRetry)
                co_return transportFailure(*reply, methodName(request.method()));
            co_await waitBeforeRetry(backoffMs(retry + 1), alive);
        } else if (mayRetry && (status == 503 || status == 520)) {
            reply->readAll();
            const qint64 waitMs = reply->hasRawHeader("Retry-After")
                                      ? retryAfterSeconds(reply->rawHeader("Retry-After")) * 1000
                                      : backoffMs(retry + 1);
            co_await waitBeforeRetry(waitMs, alive);
        } else {
            const QString statusText =
                QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            co_return readRestAnswer(status, statusText, reply->readAll(), request.expectation());
        }
        if (alive.expired())
            co_return gone();
    }
}

} // namespace velmora
