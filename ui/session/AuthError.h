#pragma once

#include <QString>

#include <optional>

namespace velmora {

// A failure of the auth service, the network or the session, reported as a value.
struct AuthError {
    enum class Kind {
        Transport,          // no answer, a retryable status, or a 2xx answer that is not JSON
        SessionMissing,     // the service no longer knows the session, or none is stored
        Service,            // any other refusal with a JSON body
        UnreadableAnswer,   // a refusal whose body is not JSON
        InvalidTokenAnswer, // a code exchange that gave no session or no user
        VerifierMissing,    // no code verifier stored for the exchange
        RefreshDiscarded,   // the stored session changed while a refresh was under way
        SignInDiscarded,    // the session was removed while a code exchange was under way
    };

    Kind kind = Kind::Service;
    QString message;
    std::optional<int> status;
    std::optional<QString> code;
    // The wait a refusal asked for in its Retry-After header.
    std::optional<qint64> retryAfterMs;

    bool isTransport() const { return kind == Kind::Transport; }
    // The service asks to come back later; says nothing about the session.
    bool isRateLimited() const { return status == 429; }
    bool isSessionMissing() const { return kind == Kind::SessionMissing; }
    bool operator==(const AuthError&) const = default;

    static AuthError sessionMissing()
    {
        return {Kind::SessionMissing, QStringLiteral("Auth session missing!"), 400, {}};
    }
    static AuthError invalidTokenAnswer()
    {
        return {Kind::InvalidTokenAnswer, QStringLiteral("Auth session or user missing"), 500, {}};
    }
    static AuthError verifierMissing()
    {
        return {
            Kind::VerifierMissing,
            QStringLiteral("PKCE code verifier not found in storage. This can happen if the auth flow was "
                           "initiated in a different browser or device, or if the storage was cleared. "
                           "Start the sign-in again from this app so that it can keep the verifier."),
            400, QStringLiteral("pkce_code_verifier_not_found")};
    }
    static AuthError refreshDiscarded()
    {
        return {Kind::RefreshDiscarded,
                QStringLiteral("Refresh result discarded: session state changed mid-flight (e.g., concurrent "
                               "signOut)"),
                409,
                {}};
    }
    static AuthError signInDiscarded()
    {
        return {Kind::SignInDiscarded, QStringLiteral("Signed out while the sign-in was under way"), 409, {}};
    }
};

} // namespace velmora
