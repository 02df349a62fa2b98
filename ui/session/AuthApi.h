#pragma once

#include "AuthError.h"
#include "SessionJson.h"
#include "ui/backend/HttpTransport.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace velmora {

class Clock;

// A token answer turned into a session record and its user, or the failure.
struct TokenResult {
    std::optional<Json> session;
    std::optional<Json> user;
    std::optional<AuthError> error;
};

struct UserResult {
    std::optional<Json> user;
    std::optional<AuthError> error;
};

// The auth service's wire format: where it lives, the headers, the five exchanges and how their answers
// and failures read. Keeps no state; never throws for a failure of the service or the network.
//
// Every exchange ends within the transfer deadline; one that does not is a transport failure, so the retry
// rules for those apply. Each POST reaches the service at most once (see HttpTransport).
class AuthApi {
public:
    static constexpr std::chrono::milliseconds kTransferDeadline{10'000};

    AuthApi(const QUrl& projectUrl, QString publishableKey, const Clock& clock,
            std::chrono::milliseconds transferDeadline = kTransferDeadline);
    AuthApi(const AuthApi&) = delete;
    AuthApi& operator=(const AuthApi&) = delete;

    // The project URL with "auth/v1" resolved against it, without a trailing slash.
    QString baseUrl() const { return m_baseUrl; }

    // The address the browser opens to sign in; the challenge is base64url and needs no escaping.
    QString authorizeUrl(const QString& provider, const QString& redirectTo,
                         const QString& codeChallenge) const;

    QCoro::Task<TokenResult> exchangeCode(QString authCode, QString codeVerifier);
    QCoro::Task<TokenResult> refresh(QString refreshToken);
    QCoro::Task<UserResult> getUser(QString accessToken);
    // Nullopt on success; the answer body is not read.
    QCoro::Task<std::optional<AuthError>> logout(QString accessToken);

    // The record kept in the keychain, or nullopt when the answer holds no usable session.
    static std::optional<Json> sessionFromTokenAnswer(const Json& answer, qint64 nowMs);
    static std::optional<Json> userFromTokenAnswer(const Json& answer);

private:
    struct HttpAnswer;
    QCoro::Task<HttpAnswer> send(QByteArray method, QString pathAndQuery, std::optional<Json> body,
                                 QString bearer);
    QCoro::Task<TokenResult> requestToken(QString pathAndQuery, Json body);

    const QString m_baseUrl;
    const QString m_publishableKey;
    const Clock& m_clock;
    QNetworkAccessManager m_network;
    HttpTransport m_transport;
};

} // namespace velmora
