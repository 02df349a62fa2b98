#pragma once

#include "HttpTransport.h"
#include "JsonText.h"
#include "RestRequest.h"
#include "RestResult.h"
#include "ui/foundation/Lifetime.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velmora {

class Clock;

struct RestSettings {
    QString projectUrl;     // the backend project's base address
    QString publishableKey; // the project's public API key, sent with every request
    // The longest one attempt may take; past it the attempt is a transport failure like any other.
    std::chrono::milliseconds transferDeadline{30'000};
};

// Thrown by a token source when someone is signed in but no usable token can be had now (say, its renewal
// failed): the request then fails with this message instead of going out without the user's token.
class AccessTokenUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Yields the signed-in user's access token, or nothing when nobody is signed in.
using AccessTokenSource = std::function<QCoro::Task<std::optional<QString>>()>;

// The client of the backend's REST interface. Requests are independent and may overlap; reads are
// repeated after transient failures, writes never are, and each write reaches the server at most once (see
// HttpTransport). Everything runs on the caller's event loop; the network manager and the clock must outlive
// the client.
class RestClient {
public:
    static constexpr int kMaxRetries = 3;

    // Throws std::invalid_argument when the project URL is empty or not HTTP(S), or the key is missing.
    RestClient(const RestSettings& settings, QNetworkAccessManager& network, Clock& clock,
               AccessTokenSource tokenSource);
    ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    // Starts a request on a table. Throws std::invalid_argument for an empty name.
    RestRequest from(const QString& table);
    // Calls a server-side function with named arguments.
    RestRequest rpc(const QString& function, OrderedJson arguments = OrderedJson::object());

    // Ends every request in flight, and every later one, with a transport failure ("FetchError: The backend
    // client was shut down") and no further attempt. For the program's exit: called while the objects that
    // wait for the requests still exist, it lets their coroutines finish instead of staying parked for ever.
    void shutDown();

    // The project URL with "rest/v1" appended, encoded.
    const QByteArray& restBase() const { return m_restBase; }

private:
    friend class RestRequest;
    QCoro::Task<RestResult> send(RestRequest request);
    QCoro::Task<std::optional<QString>> accessToken();
    QUrl address(const RestRequest& request) const;
    QCoro::Task<HttpOutcome> attempt(const RestRequest& request, const std::optional<QString>& token,
                                     int retry);
    QCoro::Task<void> waitBeforeRetry(qint64 ms, Lifetime::Watch alive);
    static qint64 backoffMs(int retry);

    QByteArray m_restBase;
    QByteArray m_publishableKey;
    Clock& m_clock;
    AccessTokenSource m_tokenSource;
    // Lets a request that resumes after the client is gone notice it.
    Lifetime m_lifetime;
    HttpTransport m_transport;
};

// The wait in seconds that a "Retry-After" value asks for: its leading whole number, else 0.
qint64 retryAfterSeconds(const QByteArray& value);

} // namespace velmora
